#pragma once
// The lookup dialog: lists the rows of busqueda_sql, narrows them while the user
// types part of a name and writes the chosen row's code into busqueda_destino.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class Rejilla;

class frmbusqueda : public QDialog {
    Q_OBJECT
public:
    explicit frmbusqueda(QWidget *padre = nullptr);

    // The record source for a typed text: the base query narrowed to the names holding it.
    static QString sentencia(const QString &base, const QString &campo, const QString &texto);

    QLabel *lbltitulo;
    QLineEdit *txtbusqueda;
    QPushButton *cmdsalir;
    Rejilla *GridEX;

public Q_SLOTS:
    void cmdsalir_Click();
    void txtbusqueda_Change();
    // Returns the current row's code; with no row, closes without a choice.
    void elige();

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void enlaza(const QString &sql);
};

// F2 on an invoice list's party or VAT type column: the search dialog over parties
// or VAT types, answering into destino. False for any other column.
bool busca_codigo_de_columna(const QString &clave, QLineEdit *destino, QWidget *padre);
