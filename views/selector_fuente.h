#pragma once
// Pieces the grid-view dialogs share: the font dialog with a colour, the label
// that shows a font in itself, the colour swatches.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPushButton>

class QFontDialog;
class QLabel;

// The standard font dialog (effects shown) with the text colour below it.
class DialogoFuente : public QDialog {
    Q_OBJECT
public:
    DialogoFuente(const QFont &fuente, const QColor &color, QWidget *padre = nullptr);
    QFont fuente() const;
    QColor color() const { return color_; }
    void fija_fuente(const QFont &f);
    void fija_color(const QColor &c);
    QFontDialog *selector() const { return selector_; }

private:
    QFontDialog *selector_;
    QPushButton *muestra_;
    QColor color_;
};

// "10 pt. Arial", drawn in that font and colour.
void muestra_fuente(QLabel *etiqueta, const QFont &fuente, const QColor &color);

// The font dialog for one of a grid dialog's fonts; on acceptance the choice is kept and
// shown on its label.
void elige_fuente(QFont &fuente, QColor &color, QLabel *etiqueta, QWidget *padre);

// A clickable colour swatch.
class Muestra : public QPushButton {
    Q_OBJECT
public:
    explicit Muestra(QWidget *padre = nullptr);
    QColor color() const { return color_; }
    void fija_color(const QColor &c);
    // Opens the colour dialog with a title; true when a colour was chosen.
    bool elige(const QString &titulo);

private:
    QColor color_;
};
