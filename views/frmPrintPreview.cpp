#include "views/frmPrintPreview.h"

#include "views/informe.h"
#include "views/rejilla.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmPrintPreview::frmPrintPreview(Rejilla *grid, QWidget *principal)
    : QWidget(nullptr), grid_(grid), principal_(principal), impresora_(QPrinter::HighResolution) {
    setObjectName("frmPrintPreview");
    setWindowTitle("Vista Preliminar");
    setAttribute(Qt::WA_DeleteOnClose);
    if (grid_)
        impresora_.setPageLayout(grid_->diseno_pagina());
    vista = new QPrintPreviewWidget(&impresora_, this);
    vista->setObjectName("vista");
    auto boton = [this](const QString &texto, const QString &nombre) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        return b;
    };
    cmdConfigurar = boton("Configurar &Página...", "cmdConfigurar");
    cmdImprimir = boton("&Imprimir...", "cmdImprimir");
    cmdPdf = boton("Exportar a P&DF...", "cmdPdf");
    cmdUna = boton("&Una página", "cmdUna");
    cmdDos = boton("D&os páginas", "cmdDos");
    cmdCerrar = boton("&Cerrar", "cmdCerrar");
    lblEstado = new QLabel(this);
    lblEstado->setObjectName("lblEstado");
    lblEstado->setFrameShape(QFrame::StyledPanel);

    auto *botones = new QHBoxLayout;
    for (QPushButton *b : {cmdConfigurar, cmdImprimir, cmdPdf, cmdUna, cmdDos})
        botones->addWidget(b);
    botones->addStretch();
    botones->addWidget(cmdCerrar);
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(4, 4, 4, 2);
    capa->addLayout(botones);
    capa->addWidget(vista, 1);
    capa->addWidget(lblEstado);

    connect(vista, &QPrintPreviewWidget::previewChanged, this, &frmPrintPreview::actualiza_estado);
    connect(cmdCerrar, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdUna, &QPushButton::clicked, this, [this] { vista->setSinglePageViewMode(); });
    connect(cmdDos, &QPushButton::clicked, this, [this] { vista->setFacingPagesViewMode(); });
    connect(cmdConfigurar, &QPushButton::clicked, this, [this] {
        QPageSetupDialog dialogo(&impresora_, this);
        if (dialogo.exec() != QDialog::Accepted)
            return;
        if (grid_)
            grid_->fija_diseno_pagina(impresora_.pageLayout());
        genera();
    });
    connect(cmdImprimir, &QPushButton::clicked, this, [this] {
        QPrintDialog dialogo(&impresora_, this);
        if (dialogo.exec() == QDialog::Accepted)
            vista->print();
    });
    connect(cmdPdf, &QPushButton::clicked, this, [this] {
        const QString fichero = informes::elige_fichero_pdf("listado", this);
        if (!fichero.isEmpty())
            exporta_pdf(fichero);
    });
}

frmPrintPreview::~frmPrintPreview() = default;

void frmPrintPreview::genera() {
    if (!grid_)
        return;
    lblEstado->setText("Paginando…");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    solo_seleccionadas_ = grid_->seleccionadas() > 1;
    grid_->vista_previa(vista);
    QApplication::restoreOverrideCursor();
    actualiza_estado();
}

bool frmPrintPreview::exporta_pdf(const QString &fichero) {
    if (!grid_)
        return false;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(fichero);
    pdf.setPageLayout(grid_->diseno_pagina());
    pdf.setDocName(grid_->cabecera_pagina());
    grid_->imprime(&pdf, solo_seleccionadas_);
    return QFileInfo::exists(fichero);
}

QString frmPrintPreview::estado() const { return lblEstado->text(); }

void frmPrintPreview::actualiza_estado() {
    const int pagina = vista->currentPage();
    const int total = vista->pageCount();
    if (vista->viewMode() == QPrintPreviewWidget::FacingPagesView && pagina < total)
        lblEstado->setText(QString("Página %1 - %2 de %3").arg(pagina).arg(pagina + 1).arg(total));
    else
        lblEstado->setText(QString("Página %1 de %2").arg(pagina).arg(total));
}

void frmPrintPreview::closeEvent(QCloseEvent *e) {
    if (principal_)
        principal_->show();
    QWidget::closeEvent(e);
}
