/*
 * Dialog that copies a grid's fonts, text colours, line style, background colours and automatic
 * width into its widgets and members, and writes them all back on Aceptar. Fonts and text colours
 * live in the fuente_* and color_* members, each pair shown in its label through muestra_fuente
 * and changed through elige_fuente. Background colours live in the three Muestra swatches
 * themselves. Nothing reaches the grid before aceptar, so Cancelar only rejects.
 */
#include "views/frmTableview.h"

#include "views/rejilla.h"
#include "views/selector_fuente.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmTableview::frmTableview(Rejilla *grid, QWidget *padre) : QDialog(padre), grid_(grid) {
    setObjectName("frmTableview");
    setWindowTitle("Formato de la Tabla");

    auto *cabeceras = new QGroupBox("Cabeceras de Columnas", this);
    cmdFuenteCabecera = new QPushButton("Fuente...", cabeceras);
    cmdFuenteCabecera->setObjectName("cmdFuenteCabecera");
    lblFuenteCabecera = new QLabel(cabeceras);
    lblFuenteCabecera->setObjectName("lblFuenteCabecera");
    chkAjuste = new QCheckBox("Ajuste Automático", cabeceras);
    chkAjuste->setObjectName("chkAjuste");
    auto *c1 = new QVBoxLayout(cabeceras);
    auto *f1 = new QHBoxLayout;
    f1->addWidget(cmdFuenteCabecera);
    f1->addWidget(lblFuenteCabecera, 1);
    c1->addLayout(f1);
    c1->addWidget(chkAjuste);

    auto *filas = new QGroupBox("Filas", this);
    cmdFuenteFilas = new QPushButton("Fuente...", filas);
    cmdFuenteFilas->setObjectName("cmdFuenteFilas");
    lblFuenteFilas = new QLabel(filas);
    lblFuenteFilas->setObjectName("lblFuenteFilas");
    auto *f2 = new QHBoxLayout(filas);
    f2->addWidget(cmdFuenteFilas);
    f2->addWidget(lblFuenteFilas, 1);

    auto *lineas = new QGroupBox("Lineas", this);
    auto *lblLineas = new QLabel("Estilo de la Línea:", lineas);
    cmbLineas = new QComboBox(lineas);
    cmbLineas->setObjectName("cmbLineas");
    // The combo index is cast to and from EstiloLinea when loading and in aceptar, so this order
    // must follow that enum's values.
    cmbLineas->addItems({"Sin Líneas", "Punteado", "Guiones", "Sólido"});
    lblLineas->setBuddy(cmbLineas);
    auto *f3 = new QHBoxLayout(lineas);
    f3->addWidget(lblLineas);
    f3->addWidget(cmbLineas, 1);

    auto *colores = new QGroupBox("Colores", this);
    auto *rejillaColores = new QGridLayout(colores);
    // Adds a label and a Muestra swatch in the given row of the Colores grid and returns the
    // swatch, which is then connected to its own colour choice.
    auto muestra = [&](const QString &texto, const QString &nombre, int fila) {
        auto *etiqueta = new QLabel(texto, colores);
        auto *m = new Muestra(colores);
        m->setObjectName(nombre);
        etiqueta->setBuddy(m);
        rejillaColores->addWidget(etiqueta, fila, 0);
        rejillaColores->addWidget(m, fila, 1);
        return m;
    };
    picImpar = muestra("Color Línea Impar:", "picImpar", 0);
    picPar = muestra("Color Línea Par:", "picPar", 1);
    picCabeceras = muestra("Color Cabeceras", "picCabeceras", 2);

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
    capa->addWidget(cabeceras);
    capa->addWidget(filas);
    capa->addWidget(lineas);
    capa->addWidget(colores);
    capa->addLayout(botones);

    // Without a grid the members keep default-constructed QFont and QColor values, and those
    // defaults are what the labels show.
    if (grid_) {
        fuente_cabecera_ = grid_->fuente_cabecera();
        color_cabecera_ = grid_->color_cabecera();
        fuente_filas_ = grid_->fuente_filas();
        color_filas_ = grid_->color_filas();
        picImpar->fija_color(grid_->fondo_impar());
        picPar->fija_color(grid_->fondo_par());
        picCabeceras->fija_color(grid_->fondo_cabecera());
        cmbLineas->setCurrentIndex(int(grid_->lineas()));
        chkAjuste->setChecked(grid_->ajuste_automatico());
    }
    // The labels are filled only after the members are loaded, so they describe the grid's current
    // fonts.
    muestra_fuente(lblFuenteCabecera, fuente_cabecera_, color_cabecera_);
    muestra_fuente(lblFuenteFilas, fuente_filas_, color_filas_);

    // Each font button works on its own font and colour pair and refreshes its own label.
    connect(cmdFuenteCabecera, &QPushButton::clicked, this,
            [this] { elige_fuente(fuente_cabecera_, color_cabecera_, lblFuenteCabecera, this); });
    connect(cmdFuenteFilas, &QPushButton::clicked, this,
            [this] { elige_fuente(fuente_filas_, color_filas_, lblFuenteFilas, this); });
    connect(picImpar, &QPushButton::clicked, this, [this] { picImpar->elige("Color linea impar"); });
    connect(picPar, &QPushButton::clicked, this, [this] { picPar->elige("Color linea par"); });
    connect(picCabeceras, &QPushButton::clicked, this, [this] { picCabeceras->elige("Color Cabeceras"); });
    connect(cmdAceptar, &QPushButton::clicked, this, &frmTableview::aceptar);
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void frmTableview::FormatGrid() { exec(); }

// permite_editar and sombrea_grupos are read before any setter runs and set again last, so
// whatever the setters in between do to those two settings, the grid ends with the values it had
// before.
void frmTableview::aceptar() {
    if (grid_) {
        const bool editable = grid_->permite_editar();
        const bool sombreado = grid_->sombrea_grupos();
        grid_->fija_fuente_cabecera(fuente_cabecera_);
        grid_->fija_color_cabecera(color_cabecera_);
        grid_->fija_fuente_filas(fuente_filas_);
        grid_->fija_color_filas(color_filas_);
        grid_->fija_fondo_impar(picImpar->color());
        grid_->fija_fondo_par(picPar->color());
        grid_->fija_fondo_cabecera(picCabeceras->color());
        // The combo index is turned back into the line style.
        grid_->fija_lineas(EstiloLinea(cmbLineas->currentIndex()));
        grid_->fija_ajuste_automatico(chkAjuste->isChecked());
        grid_->fija_permite_editar(editable);
        grid_->fija_sombrea_grupos(sombreado);
    }
    accept();
}
