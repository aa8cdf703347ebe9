#pragma once
// The customer and supplier lists: one screen, two kinds of party.

#include "lists/frmlista.h"

class frmgenerales : public frmlista {
    Q_OBJECT
public:
    // tipo: "cliente" or "proveedor"
    explicit frmgenerales(const QString &tipo, QWidget *padre = nullptr);
    QString tipo() const { return tipo_; }

protected:
    void disena_columnas() override;
    void abre_editor(bool nuevo) override;
    void antes_de_borrar(bool &cancelar) override;
    QString formula_defecto() const override;
    void imprimir() override;
    QList<QPair<QString, QString>> menu_preliminar() const override;
    bool accion(const QString &clave) override;

private:
    bool es_cliente() const { return tipo_ == "cliente"; }
    QString tipo_;
};

// The two members, by the window names the main window opens.
class frmclientes : public frmgenerales {
    Q_OBJECT
public:
    explicit frmclientes(QWidget *padre = nullptr);
};

class frmproveedores : public frmgenerales {
    Q_OBJECT
public:
    explicit frmproveedores(QWidget *padre = nullptr);
};
