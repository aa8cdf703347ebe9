/*
 * Builds a font dialog that embeds the standard `QFontDialog` as a plain child and adds a colour
 * swatch button beneath it. It also provides helpers to show a font on a label, to run the dialog,
 * and a standalone colour swatch. The colour lives in `color_`, apart from the font dialog.
 * `fija_color` keeps it in step with the swatch's style sheet. `elige_fuente` copies font and
 * colour back only when the dialog is accepted, then redraws the label.
 */
#include "views/selector_fuente.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DialogoFuente::DialogoFuente(const QFont &fuente, const QColor &color, QWidget *padre)
    : QDialog(padre), color_(color) {
    setObjectName("DialogoFuente");
    setWindowTitle("Fuente");
    selector_ = new QFontDialog(fuente, this);
    // `Qt::Widget` lets the font dialog sit inside this dialog's layout instead of opening its own
    // window. It has no buttons because the outer button box accepts or rejects.
    selector_->setWindowFlags(Qt::Widget);
    selector_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    auto *etiqueta = new QLabel("&Color:", this);
    muestra_ = new QPushButton(this);
    muestra_->setObjectName("cmdColor");
    muestra_->setFixedSize(60, 22);
    // The buddy makes the label's Alt+C mnemonic move focus to the swatch.
    etiqueta->setBuddy(muestra_);
    // This call must come after `muestra_` is created, because `fija_color` styles it.
    fija_color(color);
    connect(muestra_, &QPushButton::clicked, this, [this] {
        QColorDialog dialogo(color_, this);
        dialogo.setOption(QColorDialog::DontUseNativeDialog);
        dialogo.setWindowTitle("Color");
        if (dialogo.exec() == QDialog::Accepted)
            fija_color(dialogo.currentColor());
    });
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *fila = new QHBoxLayout;
    fila->addWidget(etiqueta);
    fila->addWidget(muestra_);
    fila->addStretch();
    auto *capa = new QVBoxLayout(this);
    capa->addWidget(selector_);
    capa->addLayout(fila);
    capa->addWidget(botones);
}

QFont DialogoFuente::fuente() const { return selector_->currentFont(); }

void DialogoFuente::fija_fuente(const QFont &f) { selector_->setCurrentFont(f); }

void DialogoFuente::fija_color(const QColor &c) {
    color_ = c;
    muestra_->setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(c.name()));
}

void muestra_fuente(QLabel *etiqueta, const QFont &fuente, const QColor &color) {
    // Fonts set in pixels report a non-positive point size, so pixels are converted at 0.75 points
    // each: 16 px gives 12 pt.
    const double puntos = fuente.pointSizeF() > 0 ? fuente.pointSizeF() : fuente.pixelSize() * 0.75;
    // The 'g' format with 3 significant digits gives "12" for 12.0 and "10.5" for 10.5.
    etiqueta->setText(QString::number(puntos, 'g', 3) + " pt. " + fuente.family());
    etiqueta->setFont(fuente);
    QPalette pal = etiqueta->palette();
    pal.setColor(QPalette::WindowText, color);
    etiqueta->setPalette(pal);
}

// `fuente` and `color` are in-out parameters; on cancel they and the label are left unchanged.
void elige_fuente(QFont &fuente, QColor &color, QLabel *etiqueta, QWidget *padre) {
    DialogoFuente dialogo(fuente, color, padre);
    if (dialogo.exec() != QDialog::Accepted)
        return;
    fuente = dialogo.fuente();
    color = dialogo.color();
    muestra_fuente(etiqueta, fuente, color);
}

Muestra::Muestra(QWidget *padre) : QPushButton(padre) {
    setFixedSize(60, 22);
    setCursor(Qt::PointingHandCursor);
}

void Muestra::fija_color(const QColor &c) {
    color_ = c;
    setStyleSheet(QString("background-color: %1; border: 1px solid gray;").arg(c.name()));
}

// Cancelling the dialog keeps the previous colour and returns false.
bool Muestra::elige(const QString &titulo) {
    QColorDialog dialogo(color_, this);
    dialogo.setOption(QColorDialog::DontUseNativeDialog);
    dialogo.setWindowTitle(titulo);
    if (dialogo.exec() != QDialog::Accepted)
        return false;
    fija_color(dialogo.currentColor());
    return true;
}
