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

// What the search dialog lists and what it answers with.
struct PeticionBusqueda {
    QString sql, titulo;
    QString campo_codigo, cabecera_codigo = QStringLiteral("Código");
    QString campo_nombre, cabecera_nombre;
};

// Sets the request globals and opens the search dialog; the chosen code lands in destino.
void abre_busqueda(const PeticionBusqueda &peticion, QLineEdit *destino, QWidget *padre);

// The customers ("cliente") or the suppliers ("proveedor") in the search dialog.
void busca_tercero(const QString &tipo, QLineEdit *destino, QWidget *padre);

// A typed party code checked against the parties of a kind: its name is written in capitals
// beside it. An unknown code is said and both boxes emptied (false); an empty code empties
// the name; a failed lookup leaves both as they are.
bool comprueba_tercero(QLineEdit *codigo, QLineEdit *nombre, const QString &tipo, QWidget *padre);

// F2 on an invoice list's party or VAT type column: the search dialog over parties
// or VAT types, answering into destino. False for any other column.
bool busca_codigo_de_columna(const QString &clave, QLineEdit *destino, QWidget *padre);
