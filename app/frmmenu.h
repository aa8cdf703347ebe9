#pragma once
// The side pane's content: a bar of two groups, "Mantenimiento" and "Herramientas",
// each a list of entries run by a double click (or Enter).

#include <QStyle>
#include <QWidget>

class MDIPrincipal;
class QListWidget;
class QListWidgetItem;
class QToolBox;

// One group's window: a title strip over a list of entries.
class frmmnulista : public QWidget {
    Q_OBJECT
public:
    frmmnulista(const QString &nombre, const QString &titulo, QWidget *padre);
    void agrega(const QString &clave, const QString &texto, QStyle::StandardPixmap icono);
    QListWidget *lista() const { return lista_; }
    // Runs the entry with that key, as a double click on it does.
    void ejecuta(const QString &clave);

Q_SIGNALS:
    void entrada(const QString &clave);

private:
    QListWidget *lista_;
};

class frmmenu : public QWidget {
    Q_OBJECT
public:
    frmmenu(MDIPrincipal *principal, QWidget *padre);
    frmmnulista *procesos() const { return procesos_; }
    frmmnulista *herramientas() const { return herramientas_; }
    QToolBox *barra() const { return barra_; }

private:
    void procesos_entrada(const QString &clave);
    void herramientas_entrada(const QString &clave);

    MDIPrincipal *principal_;
    QToolBox *barra_;
    frmmnulista *procesos_;
    frmmnulista *herramientas_;
};
