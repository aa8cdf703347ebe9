#include "views/frmCardView.h"

#include "data/declaraciones.h"
#include "views/rejilla.h"
#include "views/selector_fuente.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmCardView::frmCardView(Rejilla *grid, QWidget *padre) : QDialog(padre), grid_(grid) {
    setObjectName("frmCardView");
    setWindowTitle("Formato de las Tarjetas");

    auto marco = [this](const QString &titulo, QPushButton *&boton, QLabel *&etiqueta, const QString &nombre) {
        auto *g = new QGroupBox(titulo, this);
        boton = new QPushButton("Fuente...", g);
        boton->setObjectName("cmdFuente" + nombre);
        etiqueta = new QLabel(g);
        etiqueta->setObjectName("lblFuente" + nombre);
        auto *f = new QHBoxLayout(g);
        f->addWidget(boton);
        f->addWidget(etiqueta, 1);
        return g;
    };
    auto *cabecera = marco("Cabecera de la Tarjeta", cmdFuenteCabecera, lblFuenteCabecera, "Cabecera");
    auto *cuerpo = marco("Cuerpo de la Tarjeta", cmdFuenteCuerpo, lblFuenteCuerpo, "Cuerpo");

    auto *lblAncho = new QLabel("Ancho tarjeta:", this);
    txtAncho = new QLineEdit(this);
    txtAncho->setObjectName("txtAncho");
    txtAncho->setMaxLength(5);
    lblAncho->setBuddy(txtAncho);
    instala_solo_numeros(txtAncho);
    auto *ancho = new QHBoxLayout;
    ancho->addWidget(lblAncho);
    ancho->addWidget(txtAncho);
    ancho->addStretch();

    cmdAceptar = new QPushButton("Aceptar", this);
    cmdAceptar->setObjectName("cmdAceptar");
    cmdAceptar->setDefault(true);
    cmdCancelar = new QPushButton("Cancelar", this);
    cmdCancelar->setObjectName("cmdCancelar");
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdCancelar);

    auto *capa = new QVBoxLayout(this);
    capa->addWidget(cabecera);
    capa->addWidget(cuerpo);
    capa->addLayout(ancho);
    capa->addLayout(botones);

    if (grid_) {
        fuente_cabecera_ = grid_->fuente_cabecera_tarjeta();
        color_cabecera_ = grid_->color_cabecera_tarjeta();
        fuente_cuerpo_ = grid_->fuente_cuerpo_tarjeta();
        color_cuerpo_ = grid_->color_cuerpo_tarjeta();
        txtAncho->setText(QString::number(grid_->ancho_tarjeta()));
    }
    muestra_fuente(lblFuenteCabecera, fuente_cabecera_, color_cabecera_);
    muestra_fuente(lblFuenteCuerpo, fuente_cuerpo_, color_cuerpo_);

    connect(cmdFuenteCabecera, &QPushButton::clicked, this,
            [this] { elige_fuente(fuente_cabecera_, color_cabecera_, lblFuenteCabecera, this); });
    connect(cmdFuenteCuerpo, &QPushButton::clicked, this,
            [this] { elige_fuente(fuente_cuerpo_, color_cuerpo_, lblFuenteCuerpo, this); });
    connect(cmdAceptar, &QPushButton::clicked, this, &frmCardView::aceptar);
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void frmCardView::FormatGrid() { exec(); }

void frmCardView::aceptar() {
    if (grid_) {
        grid_->fija_fuente_cabecera_tarjeta(fuente_cabecera_);
        grid_->fija_color_cabecera_tarjeta(color_cabecera_);
        grid_->fija_fuente_cuerpo_tarjeta(fuente_cuerpo_);
        grid_->fija_color_cuerpo_tarjeta(color_cuerpo_);
        bool ok = false;
        const int ancho = txtAncho->text().trimmed().toInt(&ok);
        if (ok && ancho > 0)
            grid_->fija_ancho_tarjeta(ancho);
    }
    accept();
}
