/*
 * Dialog that lists the .ini files of carpeta whose names start with titulo and "_", and loads the
 * chosen one into the grid as its layout. A click, an activation or Seleccionar all call
 * seleccionar. The dialog stays open after a load, so several layouts can be tried before Cerrar.
 */
#include "views/frmcargar.h"

#include "app/mensajes.h"
#include "views/rejilla.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmcargar::frmcargar(Rejilla *grid, const QString &carpeta, const QString &titulo, QWidget *padre)
    : QDialog(padre), grid_(grid), carpeta_(carpeta) {
    setObjectName("frmcargar");
    setWindowTitle("Cargar Consulta");
    auto *etiqueta = new QLabel("&Consultas guardadas:", this);
    filList = new QListWidget(this);
    filList->setObjectName("filList");
    etiqueta->setBuddy(filList);
    cmdSeleccionar = new QPushButton("Seleccionar", this);
    cmdSeleccionar->setObjectName("cmdSeleccionar");
    cmdSeleccionar->setDefault(true);
    cmdCerrar = new QPushButton("Cerrar", this);
    cmdCerrar->setObjectName("cmdCerrar");
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdSeleccionar);
    botones->addWidget(cmdCerrar);
    auto *capa = new QVBoxLayout(this);
    capa->addWidget(etiqueta);
    capa->addWidget(filList);
    capa->addLayout(botones);

    // Without a title or a folder the list stays empty.
    if (!titulo.isEmpty() && !carpeta.isEmpty()) {
        const QString prefijo = titulo + "_";
        // Files are listed by name, ignoring case.
        const QStringList ficheros = QDir(carpeta).entryList({"*.ini"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        // The prefix matches in any case, and the length check needs at least one character
        // between it and ".ini"; e.g. with prefijo "Ventas_" (7 characters), "Ventas_.ini" has
        // size 11, not more than 11, and is skipped, while "Ventas_a.ini" (12) is listed.
        for (const QString &f : ficheros)
            if (f.startsWith(prefijo, Qt::CaseInsensitive) && f.size() > prefijo.size() + 4)
                filList->addItem(f);
    }

    connect(cmdSeleccionar, &QPushButton::clicked, this, &frmcargar::seleccionar);
    connect(filList, &QListWidget::itemClicked, this, &frmcargar::seleccionar);
    connect(filList, &QListWidget::itemActivated, this, &frmcargar::seleccionar);
    connect(cmdCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

void frmcargar::muestra() {
    if (!grid_)
        return;
    exec();
}

void frmcargar::seleccionar() {
    QListWidgetItem *e = filList->currentItem();
    if (!e || !grid_)
        return;
    // The path is a plain concatenation, so carpeta_ needs its trailing separator; on failure the
    // error names the file and the dialog stays open.
    if (!grid_->carga_diseno(carpeta_ + e->text()))
        mensajes::error("No se ha podido cargar la consulta " + e->text(), "Error", this);
}
