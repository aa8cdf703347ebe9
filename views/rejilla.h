#pragma once
// The data grid every list and table screen shows: bound to an SQL statement,
// with designed columns, sorting, grouping, card view, editing in place that
// writes to the bound table, printing and saved layouts.
//
// Numbering: data rows are numbered from 1 in the order the grid shows them
// (sorted and grouped order); 0 means "no data row" and -1 (FilaNueva) is the
// new-record row. Columns are numbered from 0 in the order they were designed;
// a column's posicion() is its display place, from 1.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>

class QAbstractItemModel;
class QAbstractItemView;
class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QPrintPreviewWidget;
class Rejilla;

namespace rejilla_interna {
class Modelo;
class Tabla;
class Tarjetas;
class CajaAgrupar;
struct Privado;
} // namespace rejilla_interna

// How a cell is edited. The numbers are the ones the list screens' search
// panel keeps as text ("0" … "4").
enum class TipoEdicion { Ninguno = 0, Texto = 1, Casilla = 2, Lista = 3, Calendario = 4 };
// How a column sorts (and how the search panel quotes it): "2" numeric, "3" date.
enum class TipoOrden { Texto = 1, Numerico = 2, Fecha = 3 };
enum class Orden { Ascendente, Descendente };
// How values are shown: General (numbers with a decimal comma and no thousands
// separator, ISO dates as dd/MM/yyyy), Moneda (two decimals with thousands
// separators), Fecha (a date column even when its values do not look like one).
enum class Formato { General, Moneda, Fecha };
enum class EstiloLinea { SinLineas, Punteado, Guiones, Solido };
enum class VistaRejilla { Tabla, Tarjetas };

// A sort key or a grouping level.
struct ClaveOrden {
    int columna = -1;
    Orden orden = Orden::Ascendente;
    friend bool operator==(const ClaveOrden &, const ClaveOrden &) = default;
};

// A named row style ("pagado", "mediopagar"...) that row formatting applies.
struct EstiloFila {
    QColor fondo;
    QColor texto;
    bool negrita = false;
    bool tachado = false;   // struck through: a row that stays but no longer counts
};

// One designed column. Changes show at once in the grid that owns it.
class ColumnaRejilla {
public:
    int indice() const { return indice_; }
    QString clave() const { return clave_; }
    QString titulo() const { return titulo_; }
    void fija_titulo(const QString &t);
    // Data field of the record source; empty for an unbound column (filled by row formatting).
    QString campo() const { return campo_; }
    void fija_campo(const QString &c);
    bool ligada() const { return !campo_.isEmpty(); }
    int posicion() const;                 // display place, from 1
    void fija_posicion(int p);
    int ancho() const;                    // pixels
    void fija_ancho(int pixeles);
    bool visible() const { return visible_; }
    void fija_visible(bool si);
    Qt::Alignment alineacion() const { return alineacion_; }
    void fija_alineacion(Qt::Alignment a);
    int longitud_maxima() const { return longitud_maxima_; }   // 0: no limit
    void fija_longitud_maxima(int n);
    TipoEdicion tipo_edicion() const { return tipo_edicion_; }
    void fija_tipo_edicion(TipoEdicion t);
    TipoOrden tipo_orden() const { return tipo_orden_; }
    void fija_tipo_orden(TipoOrden t);
    Formato formato() const { return formato_; }
    void fija_formato(Formato f);
    // A column the user may not sort by (ordena_columna leaves it alone).
    bool ordenable() const { return ordenable_; }
    void fija_ordenable(bool si);
    // A column left out of the grouping lists and refused by the group-by box.
    bool agrupable() const { return agrupable_; }
    void fija_agrupable(bool si);

    // Value list: a stored value shown as a text (a party's code as its name).
    void limpia_lista();
    void agrega_valor(const QVariant &valor, const QString &texto);
    // Many values at once, with one repaint for all of them.
    void agrega_valores(const QList<QPair<QVariant, QString>> &valores);
    // Room for a list of many thousand values made at once: growing it as they come rebuilds
    // its index again and again, each time a pause of tens of milliseconds on a large list.
    void reserva_lista(qsizetype valores);
    const QList<QPair<QVariant, QString>> &lista() const { return lista_; }
    bool tiene_lista() const { return !lista_.isEmpty(); }
    // The text a value shows as (the value itself as text when not in the list).
    QString texto_de(const QVariant &valor) const;
    // Only values of the list can be chosen in a drop-down cell.
    bool lista_limitada() const { return lista_limitada_; }
    void fija_lista_limitada(bool si);

private:
    friend class Rejilla;
    friend class rejilla_interna::Modelo;
    friend struct rejilla_interna::Privado;
    ColumnaRejilla(Rejilla *rejilla, int indice, const QString &clave, const QString &titulo,
                   const QString &campo);
    void cambiada(bool estructura);

    Rejilla *rejilla_;
    int indice_;
    QString clave_, titulo_, campo_;
    bool visible_ = true;
    int ancho_ = 100;
    Qt::Alignment alineacion_ = Qt::AlignLeft | Qt::AlignVCenter;
    int longitud_maxima_ = 0;
    TipoEdicion tipo_edicion_ = TipoEdicion::Texto;
    TipoOrden tipo_orden_ = TipoOrden::Texto;
    bool tipo_orden_fijado_ = false;
    Formato formato_ = Formato::General;
    bool ordenable_ = true;
    bool agrupable_ = true;
    bool lista_limitada_ = true;
    QList<QPair<QVariant, QString>> lista_;
    QHash<QString, int> indice_lista_;
};

// What row formatting receives for one painted row. For a data row the screen
// may read its cells, write unbound cells and set a row style; for a group
// header row it may read the group's own caption, row count and column sums
// and write the caption shown.
class FormatoFila {
public:
    bool es_grupo() const { return es_grupo_; }
    int fila() const { return fila_; }                   // data row number; 0 for a group header
    QVariant valor(const QString &clave) const;          // a cell of this data row (by key or field)
    QVariant valor(int columna) const;
    void fija_valor(const QString &clave, const QVariant &v);   // unbound cells only
    QString estilo() const { return estilo_; }
    void fija_estilo(const QString &nombre);

    // Group header rows.
    int nivel() const { return nivel_; }                 // grouping level, from 0
    int columna_grupo() const;                           // column it groups by
    QVariant valor_grupo() const { return valor_grupo_; }
    QString titulo_grupo() const { return titulo_grupo_; }   // "Caption: value"
    int filas_grupo() const { return fin_ - inicio_; }
    double suma(const QString &clave) const;             // sum of a column over the group
    QString titulo() const { return titulo_; }
    void fija_titulo(const QString &t) { titulo_ = t; }

private:
    friend class rejilla_interna::Modelo;
    friend struct rejilla_interna::Privado;
    const Rejilla *rejilla_ = nullptr;
    bool es_grupo_ = false;
    int fila_ = 0;
    int fuente_ = -1;            // row of the record source
    int nivel_ = 0;
    int inicio_ = 0, fin_ = 0;   // the group's rows in display order
    QVariant valor_grupo_;
    QString titulo_grupo_, titulo_, estilo_;
    QHash<int, QVariant> *sin_ligar_ = nullptr;
};

class Rejilla : public QWidget {
    Q_OBJECT
public:
    static constexpr int FilaNueva = -1;

    explicit Rejilla(QWidget *padre = nullptr);
    ~Rejilla() override;

    // ---------------------------------------------------------------- binding
    void fija_cadena_conexion(const QString &cadena);
    QString cadena_conexion() const;
    void fija_origen(const QString &sql);                // the record source, in the program's SQL dialect
    QString origen() const;
    // Runs the record source again and shows its rows; keeps the current row
    // number when it still exists. Throws bd::ErrorBD when the statement fails
    // (the grid is then empty).
    void reenlaza();
    // As reenlaza(), for a source that changes at each key: the first rows are shown at
    // once and the rest read when the program has been idle a moment, when the view
    // reaches the end, or as soon as anything asks for rows not read yet. Sorted,
    // grouped or editable grids read every row at once.
    void reenlaza_rapido();
    // Repaints, asking row formatting again for the rows shown.
    void refresca();
    // Kept across rebinds when on (the screens switch it on after binding):
    // the sort keys. Groups are always kept.
    bool conserva_orden() const;
    void fija_conserva_orden(bool si);
    // The table rows are written to (the single table of the record source);
    // empty when the source is not updatable.
    QString tabla() const;
    // The bound recordset, read-only: its fields and any row's value of a field.
    QStringList campos() const;
    QVariant dato_campo(int fila, const QString &campo) const;

    // ---------------------------------------------------------------- rows
    int filas() const;                                   // data rows (not the new-record row)
    // The rows read so far: after a quick bind, possibly fewer than filas() (which reads
    // the rest first); enough to know whether there are any, or for the rows on screen.
    int filas_leidas() const;
    int fila_actual() const;                             // 1…filas(), FilaNueva, or 0
    // Moves the current row; leaving a changed row saves it first. False when
    // the row does not exist or the changed row could not be saved.
    bool fija_fila_actual(int fila);
    bool mueve_primera();
    bool mueve_siguiente();
    bool mueve_a(int fila) { return fija_fila_actual(fila); }
    int columna_actual() const;
    void fija_columna_actual(int columna);
    // Cells of the current row (the new-record row included), by column index or key;
    // a key that is not a column names a field of the record source.
    QVariant valor(int columna) const;
    QVariant valor(const QString &clave) const;
    QString texto(int columna) const;                    // as shown
    QString texto(const QString &clave) const;
    // Writes a cell of the current row. The row is saved when it is left, on Enter,
    // or by guarda_fila().
    void fija_valor(int columna, const QVariant &v);
    void fija_valor(const QString &clave, const QVariant &v);
    // Any row's cells, by column index; fila() gives every column.
    QVariant dato(int fila, int columna) const;
    QVariant dato(int fila, const QString &clave) const;
    QVariantList fila(int fila) const;
    // Saves the current row when it was changed (events before and after it apply).
    bool guarda_fila();
    // The text of the cell being edited (what a key filter judges), empty when none is.
    QString texto_editando() const;
    // Drops the changes of the current row (Escape); on the new-record row, empties it.
    void cancela_edicion();
    bool fila_cambiada() const;                          // the current row holds unsaved changes

    // ---------------------------------------------------------------- selection
    int seleccionadas() const;
    QList<int> filas_seleccionadas() const;              // ascending
    bool seleccionada(int fila) const;
    void selecciona(int fila, bool si = true);
    void selecciona_todo();
    void invierte_seleccion();
    void limpia_seleccion();
    // Deletes the selected rows (the current one when none is selected) from the
    // bound table, after the before-delete event allows it. False when nothing was deleted.
    bool borra_seleccionadas();

    // ---------------------------------------------------------------- columns
    ColumnaRejilla &agrega_columna(const QString &clave, const QString &titulo, const QString &campo = {});
    void quita_columnas();
    int columnas() const;
    // Throws bd::ErrorBD (3265) for an unknown index or key.
    ColumnaRejilla &columna(int indice);
    const ColumnaRejilla &columna(int indice) const;
    ColumnaRejilla &columna(const QString &clave);
    const ColumnaRejilla &columna(const QString &clave) const;
    int indice_columna(const QString &clave) const;     // -1 when there is none
    int columna_en(const QPoint &punto) const;           // column under a point of the grid, -1 none
    void ajusta_columnas();                              // widths to their contents
    // Widths to the contents of the rows read so far, when they all fit in the window
    // (otherwise the designed widths stay).
    void ajusta_columnas_si_caben();

    // ---------------------------------------------------------------- designed options
    bool multiseleccion() const;
    void fija_multiseleccion(bool si);
    bool fila_nueva_visible() const;
    void fija_fila_nueva(bool si);
    // Enter in a cell being typed stores the whole row at once (else it only closes the cell).
    void fija_enter_guarda_fila(bool si);
    bool permite_borrar() const;
    void fija_permite_borrar(bool si);
    bool permite_editar() const;
    void fija_permite_editar(bool si);
    bool caja_agrupar() const;
    void fija_caja_agrupar(bool si);
    QString texto_caja_agrupar() const;
    void fija_texto_caja_agrupar(const QString &t);
    bool colores_alternos() const;
    void fija_colores_alternos(bool si);
    bool cabeceras_fila() const;
    void fija_cabeceras_fila(bool si);
    void define_estilo(const QString &nombre, const EstiloFila &estilo);
    EstiloFila estilo(const QString &nombre) const;
    // A record navigator under the grid reading e.g. "Concepto: 3 de 120"
    // ("Concepto:|de"); empty hides it.
    void fija_navegador(const QString &textos);

    // ---------------------------------------------------------------- sorting
    QList<ClaveOrden> orden() const;
    void limpia_orden();
    void agrega_orden(int columna, Orden o);
    void fija_orden(const QList<ClaveOrden> &claves);   // one re-sort

    // ---------------------------------------------------------------- grouping
    QList<ClaveOrden> grupos() const;
    int num_grupos() const;
    ClaveOrden grupo(int nivel) const;
    void limpia_grupos();
    void agrega_grupo(int columna, Orden o);
    void quita_grupo(int nivel);
    void fija_grupos(const QList<ClaveOrden> &grupos, bool expandidos = true);
    // As the user does it: asks the before-grouping event first. False when refused.
    bool cambia_grupos(const QList<ClaveOrden> &grupos, bool expandidos = true);
    void reagrupa();
    void expande_todo();
    void contrae_todo();

    // ---------------------------------------------------------------- look
    VistaRejilla vista() const;
    void fija_vista(VistaRejilla v);
    int ancho_tarjeta() const;                           // pixels
    void fija_ancho_tarjeta(int pixeles);
    QFont fuente_cabecera() const;
    void fija_fuente_cabecera(const QFont &f);
    QColor color_cabecera() const;                       // header text
    void fija_color_cabecera(const QColor &c);
    QFont fuente_filas() const;
    void fija_fuente_filas(const QFont &f);
    QColor color_filas() const;                          // row text
    void fija_color_filas(const QColor &c);
    QColor fondo_impar() const;
    void fija_fondo_impar(const QColor &c);
    QColor fondo_par() const;
    void fija_fondo_par(const QColor &c);
    QColor fondo_cabecera() const;
    void fija_fondo_cabecera(const QColor &c);
    QFont fuente_cabecera_tarjeta() const;
    void fija_fuente_cabecera_tarjeta(const QFont &f);
    QColor color_cabecera_tarjeta() const;
    void fija_color_cabecera_tarjeta(const QColor &c);
    QFont fuente_cuerpo_tarjeta() const;
    void fija_fuente_cuerpo_tarjeta(const QFont &f);
    QColor color_cuerpo_tarjeta() const;
    void fija_color_cuerpo_tarjeta(const QColor &c);
    EstiloLinea lineas() const;                          // SinLineas: no grid lines
    void fija_lineas(EstiloLinea e);
    bool ajuste_automatico() const;
    void fija_ajuste_automatico(bool si);
    bool sombrea_grupos() const;                         // group header rows shaded
    void fija_sombrea_grupos(bool si);

    // ---------------------------------------------------------------- printing
    QPageLayout diseno_pagina() const;
    void fija_diseno_pagina(const QPageLayout &p);
    QString cabecera_pagina() const;
    void fija_cabecera_pagina(const QString &t);
    QString pie_pagina() const;
    void fija_pie_pagina(const QString &t);
    // Print options: column headers repeated on every page; columns fitted to the page width.
    bool repite_cabeceras() const;
    void fija_repite_cabeceras(bool si);
    bool ajusta_a_pagina() const;
    void fija_ajusta_a_pagina(bool si);
    // The standard page setup dialog; true when accepted.
    bool configura_pagina(QWidget *padre);
    // Paints the rows onto a printer (all, or only the selected ones); returns the
    // number of data rows printed.
    int imprime(QPrinter *impresora, bool solo_seleccionadas);
    // Has the preview widget paginate the rows (the selected ones when more than one is selected).
    void vista_previa(QPrintPreviewWidget *previa);
    // Data rows the last print or preview painted.
    int filas_impresas() const;

    // ---------------------------------------------------------------- layout
    // Column order, widths, visibility, sort keys, groups, view and look.
    bool guarda_diseno(const QString &fichero) const;
    bool carga_diseno(const QString &fichero);

    // ---------------------------------------------------------------- inner parts (tests, dialogs)
    QAbstractItemModel *modelo() const;
    QAbstractItemView *vista_tabla() const;
    QAbstractItemView *vista_tarjetas() const;
    QWidget *caja_agrupar_widget() const;
    // As a drop of a column header on the group-by box does.
    bool agrupa_desde_caja(int columna);

Q_SIGNALS:
    // Editing. Events with a cancel flag stop the action when it is set.
    void antes_de_editar(int columna, bool &cancelar);
    // A key typed while a cell is edited: the character's code (8 backspace,
    // 13 Enter); set it to 0 to drop the key or to another code to change it.
    void tecla_editando(int columna, int &tecla);
    void celda_cambiada(int columna);
    // An edit starts on the new-record row: the screen may fill its cells (a next code).
    void rellenando_fila_nueva(int columna);
    void antes_de_guardar(bool &cancelar);               // fila_actual() == FilaNueva for an insert
    void despues_de_guardar();
    void antes_de_borrar(bool &cancelar);
    void despues_de_borrar();
    // Other events.
    void cabecera_pulsada(int columna);
    void cabecera_grupo_pulsada(int nivel);              // a level in the group-by box
    void antes_de_agrupar(bool &cancelar);
    void seleccion_cambiada();
    void fila_actual_cambiada(int anterior);
    void doble_clic();
    // Key down outside an editor; set tecla to 0 to swallow it.
    void tecla_pulsada(int &tecla, Qt::KeyboardModifiers modificadores);
    void raton_soltado(Qt::MouseButton boton, const QPoint &punto, int columna);
    // For every row about to be painted (once until refresca(), reenlaza() or a change of the row).
    void formatear_fila(FormatoFila &fila);

private:
    friend class ColumnaRejilla;
    friend class FormatoFila;
    friend class rejilla_interna::Modelo;
    friend class rejilla_interna::Tabla;
    friend class rejilla_interna::Tarjetas;
    friend class rejilla_interna::CajaAgrupar;
    friend struct rejilla_interna::Privado;
    void enlaza_filas(int limite);   // 0 reads every row
    std::unique_ptr<rejilla_interna::Privado> d;
};
