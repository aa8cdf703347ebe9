#pragma once
// Inner parts of the data grid: the rows it holds, their display order and
// groups, the item model the views show, the views themselves.

#include "views/rejilla.h"

#include "data/basedatos.h"
#include "views/filas_rejilla.h"

#include <QAbstractItemModel>
#include <QAbstractListModel>
#include <QCollator>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QStaticText>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace rejilla_interna {

// A group of rows: a contiguous range [inicio, fin) of display positions.
struct Nodo {
    Nodo *padre = nullptr;
    int nivel = -1;              // -1: the root
    int fila_en_padre = 0;       // place among the parent's groups
    int inicio = 0, fin = 0;
    QVariant valor;              // the grouping value of its first row
    QString texto;               // that value as shown
    bool expandido = true;
    std::vector<std::unique_ptr<Nodo>> hijos;
};

// What row formatting left for a row: its style and the unbound cells.
struct FormatoCache {
    QString estilo;
    QHash<int, QVariant> sin_ligar;
};

class Modelo;
struct LecturaResto;
class Tabla;
class Tarjetas;
class ModeloTarjetas;
class CajaAgrupar;
class Seleccion;
class Delegado;

struct Privado {
    explicit Privado(Rejilla *q);
    ~Privado();

    Rejilla *q;

    // ---- binding
    QString cadena, origen, tabla;
    std::unique_ptr<bd::Conexion> propia;
    bool conserva_orden = false;
    QStringList campos;                      // fields of the record source
    QHash<QString, int> indice_campo;        // lower-case name → field
    QHash<QString, QString> tipo_declarado;  // lower-case field → declared type of the table column
    FilasRejilla datos;                      // rows of the record source
    std::vector<qint64> ids;                 // rowid of each row when the table is writable
    int campo_id = -1;                       // the hidden rowid field in the query
    // A quick bind shows the first rows at once; the rest are read when the program has
    // been idle a moment, when the view reaches the end, or when anything needs every row.
    bool incompleta = false;
    QTimer *completar = nullptr;

    // ---- display order and groups
    std::vector<int> orden_filas;            // display position → source row
    std::vector<int> posicion_de;            // source row → display position
    std::unique_ptr<Nodo> raiz;
    std::vector<std::unique_ptr<Nodo>> retirados;   // groups replaced since the event loop last ran
    QList<ClaveOrden> orden, grupos;
    bool grupos_expandidos = true;

    // ---- columns
    std::vector<std::unique_ptr<ColumnaRejilla>> columnas;

    // ---- row formatting
    mutable QHash<int, FormatoCache> formatos;         // by source row
    mutable QHash<const Nodo *, QString> titulos;      // group captions
    mutable bool formateando = false;

    // ---- editing: one row at a time holds unsaved changes
    int fila_editada = -2;                   // source row, -1 the new-record row, -2 none
    QVector<QVariant> buffer;
    QVector<bool> cambiados;
    QHash<int, QVariant> nueva_sin_ligar;
    int columna_editada = -1;                // cell changed by the user, reported on closing its editor
    int columna_actual = 0;
    QPointer<QWidget> editor;

    // ---- options
    bool multi = false, fila_nueva = false, permite_borrar = false, permite_editar = false;
    bool enter_guarda = false;               // Enter in a cell's editor also stores the row
    bool caja = false, alternos = false, cabeceras_fila = false;
    QString texto_caja = QStringLiteral("Arrastre cabecera de columna aquí para agrupar");
    QHash<QString, EstiloFila> estilos;
    QString navegador;

    // ---- look
    VistaRejilla vista = VistaRejilla::Tabla;
    int ancho_tarjeta = 240;
    QFont fuente_cab, fuente_filas, fuente_cab_tarjeta, fuente_cuerpo_tarjeta;
    QColor color_cab, color_filas, impar, par, fondo_cab, color_cab_tarjeta, color_cuerpo_tarjeta;
    EstiloLinea lineas = EstiloLinea::Solido;
    bool ajuste = false, sombrea = true;

    // ---- printing
    QPageLayout pagina;
    QString cabecera_pagina, pie_pagina;
    bool repite = false, ajusta = false;
    int impresas = 0;

    // ---- widgets
    Modelo *modelo = nullptr;
    Tabla *tabla_vista = nullptr;
    Seleccion *seleccion = nullptr;
    Tarjetas *tarjetas = nullptr;
    ModeloTarjetas *modelo_tarjetas = nullptr;
    CajaAgrupar *caja_agrupar = nullptr;
    QStackedWidget *pila = nullptr;
    QWidget *barra_navegador = nullptr;
    QLabel *texto_navegador = nullptr;
    QCollator cotejo;

    // ---- helpers
    bd::Conexion &conexion_bd();
    int campo(const QString &nombre) const;          // -1 when none
    int campo_de_columna(int columna) const;         // -1 unbound
    int fila_nueva_offset() const { return fila_nueva ? 1 : 0; }
    int filas() const { return int(orden_filas.size()); }
    // A cell of a source row: the unsaved value for the edited row; unbound cells from row formatting.
    QVariant valor_fuente(int fuente, int columna) const;
    QVariant valor_nueva(int columna) const;
    QString texto_celda(int columna, const QVariant &v) const;
    const FormatoCache &formato(int fuente) const;
    QString titulo_grupo(const Nodo *n) const;
    QString titulo_propio(const Nodo *n) const;
    void olvida_formatos();

    // display order
    void ordena();                                    // sort + regroup, keeping rows and selection
    void construye_grupos();
    const Nodo *nodo_de(int posicion) const;          // deepest group holding a display position
    int fuente_de(int fila) const;                    // data row number → source row (-1 none)
    QModelIndex indice_de_fila(int fila, int columna = 0) const;
    int fila_de_indice(const QModelIndex &i) const;   // 1…, FilaNueva or 0
    QModelIndex indice_nodo(const Nodo *n) const;
    QItemSelection seleccion_de(const std::vector<int> &posiciones) const;   // ascending positions
    std::vector<int> posiciones_seleccionadas() const;
    void reaplica_expansion();
    void tras_reinicio();                             // header, expansion, views after a model reset
    void reordena_conservando();                      // re-sort keeping current row and selection
    void ajusta_anchos();                             // column widths to the rows held
    void muestra_indicador_orden();
    bool aplicando = false;                           // header changes made by the grid itself

    // edition
    bool empieza_edicion(int columna);                // before-edit events; false when refused
    void asegura_buffer(int fuente);
    bool fija_celda(int fila, int columna, const QVariant &v, bool del_usuario);
    QVariant convierte_entrada(int columna, const QVariant &v, bool *ok) const;
    bool escribe_fila();
    void descarta_edicion();

    // bind; a limit reads only the first rows and leaves the rest for completa()
    void carga(const QString &sql, int limite = 0);
    void completa();                                  // every row now (waits for a read under way)
    // The rest read off the main thread: started after the pause, appended when read.
    std::shared_ptr<LecturaResto> resto;
    std::vector<std::shared_ptr<LecturaResto>> retiradas;   // cancelled reads not yet ended
    void empieza_resto();
    bool lee_resto_servidor(FilasRejilla &todas, std::vector<qint64> &ids_nuevos);
    void aplica_resto();
    void cancela_resto();
    // `todas` holds every row: those held now (left empty in it, copied over) and those read after them.
    void agrega_filas(FilasRejilla &todas, std::vector<qint64> &ids_nuevos);
    void infiere_tipos();
    void elimina_fuentes(const QList<int> &fuentes);

    void aplica_aspecto();
    void actualiza_navegador();
    void informa_error(const bd::ErrorBD &e) const;
};

class Modelo : public QAbstractItemModel {
    Q_OBJECT
public:
    Modelo(Privado *d, QObject *padre);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // What an index stands for.
    const Nodo *nodo(const QModelIndex &i) const;     // a group header, or nullptr
    bool es_nueva(const QModelIndex &i) const;
    int posicion(const QModelIndex &i) const;         // display position of a data row, -1 otherwise

    QModelIndex createIndexPublico(int fila, int columna, const Nodo *padre) const;
    void empieza_cambio() { beginResetModel(); }
    void termina_cambio() { endResetModel(); }
    void empieza_columna(int i) { beginInsertColumns({}, i, i); }
    void termina_columna() { endInsertColumns(); }
    void empieza_fila_final(int fila_modelo) { beginInsertRows({}, fila_modelo, fila_modelo); }
    void termina_fila_final() { endInsertRows(); }
    void empieza_filas_finales(int desde, int hasta) { beginInsertRows({}, desde, hasta); }
    void termina_filas_finales() { endInsertRows(); }
    void fila_cambiada(int posicion);
    void fila_nueva_cambiada();
    void cabecera_cambiada() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, std::max(0, columnCount() - 1)); }

private:
    Privado *d;
};

// Keeps the current row from leaving a changed row that cannot be saved.
class Seleccion : public QItemSelectionModel {
    Q_OBJECT
public:
    Seleccion(Privado *d, QAbstractItemModel *m, QObject *padre) : QItemSelectionModel(m, padre), d(d) {}
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;

private:
    Privado *d;
    bool bloqueada_ = false;   // a row could not be saved: the click that tried to leave it selects nothing
};

class Delegado : public QStyledItemDelegate {
    Q_OBJECT
public:
    Delegado(Privado *d, QObject *padre) : QStyledItemDelegate(padre), d(d) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *editor, QEvent *event) override;

private:
    // Cell texts laid out once and drawn again as they are: most of a page's cost is
    // shaping the same texts at every paint.
    const QStaticText &texto_preparado(const QString &texto, const QFont &fuente) const;
    struct TextosFuente {
        QFont fuente;
        QHash<QString, QStaticText> textos;
    };
    mutable std::vector<TextosFuente> preparados_;
    Privado *d;
};

class Cabecera : public QHeaderView {
    Q_OBJECT
public:
    Cabecera(Privado *d, QWidget *padre);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    Privado *d;
    int seccion_pulsada_ = -1;
    QPoint punto_pulsado_;
};

class Tabla : public QTreeView {
    Q_OBJECT
public:
    Tabla(Privado *d, QWidget *padre);
    // Commits and closes an open cell editor.
    void cierra_editor();
    // Closes an open cell editor without keeping what was typed.
    void descarta_editor();

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const override;
    void keyPressEvent(QKeyEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    // Tab and Shift+Tab move between the cells of the row, as in a spreadsheet.
    QModelIndex moveCursor(CursorAction accion, Qt::KeyboardModifiers modificadores) override;

public:
    // Every row, also those a quick bind has not read yet.
    void selectAll() override;

private:
    Privado *d;
};

// The card view lists the data rows in display order.
class ModeloTarjetas : public QAbstractListModel {
    Q_OBJECT
public:
    ModeloTarjetas(Privado *d, QObject *padre) : QAbstractListModel(padre), d(d) {}
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void recarga() { beginResetModel(); endResetModel(); }

private:
    Privado *d;
};

class Tarjetas : public QListView {
    Q_OBJECT
public:
    Tarjetas(Privado *d, QWidget *padre);

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    Privado *d;
};

class DelegadoTarjeta : public QStyledItemDelegate {
    Q_OBJECT
public:
    DelegadoTarjeta(Privado *d, QObject *padre) : QStyledItemDelegate(padre), d(d) {}
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    Privado *d;
};

// The box above the grid where a column header is dropped to group by it.
class CajaAgrupar : public QFrame {
    Q_OBJECT
public:
    CajaAgrupar(Privado *d, QWidget *padre);
    void actualiza();

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    Privado *d;
    QHBoxLayout *capa_;
    QLabel *texto_;
    QList<QToolButton *> botones_;
};

inline constexpr const char *TipoMimeColumna = "application/x-tornavel-columna";

} // namespace rejilla_interna
