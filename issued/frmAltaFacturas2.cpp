/*
 * Edits one issued invoice in a modal dialog: a header with series, number, date, client and
 * payment form, two tabs each holding one VAT base, and a foot with the paid mark and the invoice
 * total. Each base has its own type, withholding, line grid and totals. Lines are typed into a
 * draft table handled by BorradorLineas; each grid shows the draft rows of its base's VAT type,
 * and its save and delete events number, renumber and total them. Every change recomputes both
 * bases through construye and facturacion::calcula, and Aceptar passes the built invoice to
 * facturacion::guarda. The global modo_edicion, read once in the constructor, chooses between a
 * new invoice and editing codigo_seleccionado. Annulled, registered or collected invoices open
 * read-only, and registered ones offer rectification or annulment through correccion.
 */
#include "issued/frmAltaFacturas2.h"
#include "app/MDIPrincipal.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "facturacion/calculo.h"
#include "facturacion/factura.h"
#include "facturacion/registro.h"
#include "issued/correccion.h"
#include "issued/lineas_factura.h"
#include "parties/frmAltaGenerales.h"
#include "parties/frmbusqueda.h"
#include "views/rejilla.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using controles::CursorEspera;
using controles::etiqueta;
using facturacion::porcentaje;
using facturacion::total_linea;

namespace {

// Source for both base combos; rows whose tipo is 'soportado' are never offered.
const QString kTiposIva = QStringLiteral("select * from tipoiva where tipo <> 'soportado'");

// Maps a grid column key to the kind of input it takes. It is used both to filter keys while
// editing and to decide when the line total is recomputed; any other key, such as Descripcion, is
// free text.
ColumnaLinea tipo_columna(const QString &clave) {
    if (clave == "linea")
        return ColumnaLinea::Numero;
    if (clave == "precio" || clave == "cantidad" || clave == "dto")
        return ColumnaLinea::Importe;
    return ColumnaLinea::Libre;
}

} // namespace

// The order of steps matters. The grids are built and configured before any data loads. The draft
// must exist (made in carga_nueva or carga_edicion) before the grids are bound to it. Totals are
// computed only when the dialog can open. A database error here only marks the dialog as unable to
// open, so exec returns Rejected without showing it.
frmAltaFacturas2::frmAltaFacturas2(QWidget *padre) : QDialog(padre) {
    setObjectName("frmAltaFacturas2");
    setWindowTitle("Facturas Emitidas");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    // Read once: later changes to modo_edicion do not switch an open editor between new and edit.
    edicion_ = modo_edicion == "MODIFICAR";

    lbltitulo = controles::cabecera("  NUEVA FACTURA", this);

    auto caja = [this](const char *nombre, int maximo, QWidget *padre_caja = nullptr) {
        return controles::caja(nombre, maximo, padre_caja ? padre_caja : this);
    };
    auto fecha = [this](const char *nombre) { return controles::fecha(nombre, this); };
    auto boton_dialogo = [this](const QString &texto, const char *nombre) {
        return controles::boton(texto, nombre, this);
    };
    QFont negrita = font();
    negrita.setBold(true);

    // ---- header
    txtserie = caja("txtserie", 20);
    txtnumfac = caja("txtnumfac", 50);
    DTPfecha = fecha("DTPfecha");
    txtcodgeneral = caja("txtcodgeneral", 9);
    instala_solo_numeros(txtcodgeneral);
    cmdbuscageneral = boton_dialogo("...", "cmdbuscageneral");
    cmdanadirgeneral = boton_dialogo("+", "cmdañadirgeneral");
    txtnombre = caja("txtnombre", 40);
    txtnombre->setReadOnly(true);
    txtnombre->setFocusPolicy(Qt::NoFocus);
    combovenc = new QComboBox(this);
    combovenc->setObjectName("combovenc");
    // Editable so a payment form can be typed, but typed text is never added as an item; construye
    // resolves whatever text is shown through id_formapago.
    combovenc->setEditable(true);
    combovenc->setInsertPolicy(QComboBox::NoInsert);
    txtcodigo = caja("txtcodigo", 8);
    txtcodigo->setReadOnly(true);
    auto *lblcodigo = etiqueta("Código:", txtcodigo, this);
    // The invoice's id is internal: it is not shown.
    txtcodigo->hide();
    lblcodigo->hide();

    auto *cabecera = new QGridLayout;
    cabecera->addWidget(etiqueta("Nº Factura:", txtnumfac, this), 0, 0);
    auto *fila_numero = new QHBoxLayout;
    fila_numero->addWidget(etiqueta("Serie:", txtserie, this));
    fila_numero->addWidget(txtserie);
    fila_numero->addWidget(txtnumfac, 1);
    cabecera->addLayout(fila_numero, 0, 1);
    cabecera->addWidget(etiqueta("Fecha: ", DTPfecha, this), 0, 2);
    cabecera->addWidget(DTPfecha, 0, 3);
    cabecera->addWidget(etiqueta("Cliente:", txtcodgeneral, this), 1, 0);
    auto *fila_cliente = new QHBoxLayout;
    fila_cliente->addWidget(txtcodgeneral, 1);
    fila_cliente->addWidget(cmdbuscageneral);
    fila_cliente->addWidget(cmdanadirgeneral);
    cabecera->addLayout(fila_cliente, 1, 1);
    cabecera->addWidget(etiqueta("Nombre:", txtnombre, this), 1, 2);
    cabecera->addWidget(txtnombre, 1, 3);
    cabecera->addWidget(etiqueta("Forma pago:", combovenc, this), 2, 0);
    cabecera->addWidget(combovenc, 2, 1);
    cabecera->addWidget(lblcodigo, 2, 2);
    cabecera->addWidget(txtcodigo, 2, 3);
    cabecera->setColumnMinimumWidth(1, 200);
    cabecera->setColumnMinimumWidth(3, 280);

    // ---- foot
    chkpagada = new QCheckBox(" Pagada", this);
    chkpagada->setObjectName("chkpagada");
    const auto pago = controles::marco_pago("lblfechapago", this);
    Framepago = pago.marco;
    lblfechapago = pago.etiqueta;
    DTPpagada = pago.fecha;
    Label4 = new QLabel("* Solo para facturas con un único vencimiento", this);
    Label4->setObjectName("Label4");
    txttotal = caja("txttotal", 0);
    txttotal->setReadOnly(true);
    txttotal->setFont(negrita);
    txttotal->setAlignment(Qt::AlignRight);
    auto *lbltotal = etiqueta("TOTAL FACTURA", txttotal, this);
    lbltotal->setFont(negrita);
    // Rectificar and Anular stay hidden unless carga_edicion finds the invoice registered.
    const correccion::Botones pie_botones = correccion::botones(this);
    cmdaceptar = pie_botones.aceptar;
    cmdcancelar = pie_botones.cancelar;
    cmdrectificar = pie_botones.rectificar;
    cmdanular = pie_botones.anular;

    // Enter moves on in the fields; each base does the same for its own fields and
    // leaves Enter to its grid, which stores the row with it.
    enter_como_tab(this);

    // ---- the two bases
    XTab = new QTabWidget(this);
    XTab->setObjectName("XTab");
    XTab->addTab(crea_base(0, "GridExlineas1", "toolbar", QString()), "Base imponible 1");
    XTab->addTab(crea_base(1, "GridEXlineas2", "Toolbar2", "2"), "Base imponible 2");
    // crea_base filled bases_[0] and bases_[1]; these named members are aliases of the same
    // widgets, so both names reach one object.
    combotipoiva = bases_[0].combo;
    combotipoiva2 = bases_[1].combo;
    toolbar = bases_[0].barra;
    Toolbar2 = bases_[1].barra;
    GridExlineas1 = bases_[0].rejilla;
    GridEXlineas2 = bases_[1].rejilla;
    txtbaseimp = bases_[0].base;
    txtbaseimp2 = bases_[1].base;
    txtretencion = bases_[0].retencion;
    txtretencion2 = bases_[1].retencion;
    txtiva = bases_[0].iva;
    txtiva2 = bases_[1].iva;
    txttotal1 = bases_[0].total;
    txttotal2 = bases_[1].total;
    // The band labels are found by name, crossed: base 1 holds ShortcutCaption2 and base 2 holds
    // ShortcutCaption1, as crea_base names them.
    ShortcutCaption2 = bases_[0].pagina->findChild<QLabel *>("ShortcutCaption2");
    ShortcutCaption1 = bases_[1].pagina->findChild<QLabel *>("ShortcutCaption1");

    auto *pie = new QGridLayout;
    pie->addWidget(chkpagada, 0, 0);
    pie->addWidget(Framepago, 0, 1);
    pie->addWidget(Label4, 1, 0, 1, 2);
    pie->setColumnStretch(2, 1);
    pie->addWidget(lbltotal, 0, 3);
    pie->addWidget(txttotal, 0, 4);
    auto *capa = new QVBoxLayout(this);
    capa->addWidget(lbltitulo);
    capa->addLayout(cabecera);
    capa->addWidget(XTab, 1);
    capa->addLayout(pie);
    capa->addLayout(pie_botones.fila);

    connect(cmdaceptar, &QPushButton::clicked, this, &frmAltaFacturas2::cmdaceptar_Click);
    connect(cmdcancelar, &QPushButton::clicked, this, &frmAltaFacturas2::cmdcancelar_Click);
    connect(cmdrectificar, &QPushButton::clicked, this, &frmAltaFacturas2::cmdrectificar_Click);
    connect(cmdanular, &QPushButton::clicked, this, &frmAltaFacturas2::cmdanular_Click);
    // A new invoice takes the next number of the series it is given.
    connect(txtserie, &QLineEdit::editingFinished, this, [this] {
        // Skipped when editing and when read-only, so an existing number is never overwritten just
        // because the series field loses focus.
        if (!edicion() && !solo_lectura_)
            propone_numero(txtserie->text().trimmed());
    });
    connect(cmdbuscageneral, &QPushButton::clicked, this, &frmAltaFacturas2::cmdbuscageneral_Click);
    connect(cmdanadirgeneral, &QPushButton::clicked, this, &frmAltaFacturas2::cmdanadirgeneral_Click);
    connect(chkpagada, &QCheckBox::toggled, this, &frmAltaFacturas2::chkpagada_Click);
    // The client code and both withholding fields are watched in eventFilter. Leaving them checks
    // the client or recomputes the totals, and F2 in the client code opens the search.
    txtcodgeneral->installEventFilter(this);
    for (const Base &b : bases_)
        b.retencion->installEventFilter(this);

    for (int b = 0; b < 2; ++b) {
        configura_rejilla(b);
        enlaza_eventos(b);
    }

    try {
        for (int b = 0; b < 2; ++b)
            vacia_combo(b);
        carga_combo("select * from formas_pago", combovenc);
        if (edicion())
            carga_edicion();
        else
            carga_nueva();
        // Bound only after carga_nueva or carga_edicion has made borrador_; when the dialog cannot
        // open, the grids stay unbound.
        if (puede_abrirse_) {
            for (int b = 0; b < 2; ++b)
                enlaza_rejilla(b);
            // When editing, a base with no lines is disabled, so the tab of an unused base cannot
            // be opened.
            if (edicion())
                for (int b = 0; b < 2; ++b)
                    if (bases_[b].rejilla->filas() == 0)
                        XTab->setTabEnabled(b, false);
            // calcula_base refreshes both bases whatever number it is given; the number only has
            // to be 1 or 2.
            calcula_base(1);
            calcula_base(2);
        }
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", parentWidget());
        puede_abrirse_ = false;
    }
    // chkpagada_Click is called directly because setChecked(false) emits no toggled when the box
    // is already unchecked, and the payment date must start disabled.
    chkpagada->setChecked(false);
    chkpagada_Click();
    // Opens on the first enabled tab; if both are disabled, the current tab is left as it is.
    for (int b = 0; b < 2; ++b)
        if (XTab->isTabEnabled(b)) {
            XTab->setCurrentIndex(b);
            break;
        }

    // Fixed at its natural size, matching the fixed-size dialog hint.
    setFixedSize(sizeHint());
}

frmAltaFacturas2::~frmAltaFacturas2() {
    // The series field loses the focus as the children go, after this editor's own members:
    // nothing is proposed any more.
    disconnect(txtserie, nullptr, this, nullptr);
}

// Builds one tab page and fills bases_[b] with its widgets, where b is 0 or 1. sufijo turns the
// base 1 names into the base 2 names, e.g. txtbaseimp becomes txtbaseimp2. Each toolbar action
// carries b and its key to accion_barra, so one handler serves both bases.
QWidget *frmAltaFacturas2::crea_base(int b, const QString &nombre_rejilla, const QString &nombre_barra,
                                     const QString &sufijo) {
    Base &base = bases_[b];
    auto *pagina = new QWidget(this);
    pagina->setObjectName("pagina" + QString::number(b + 1));
    base.pagina = pagina;

    base.combo = new QComboBox(pagina);
    base.combo->setObjectName(b == 0 ? "combotipoiva" : "combotipoiva2");
    base.combo->setMinimumWidth(220);
    auto *banda = etiqueta("    Tipo de Iva", base.combo, pagina);
    banda->setObjectName(b == 0 ? "ShortcutCaption2" : "ShortcutCaption1");
    banda->setStyleSheet("background:#5f7f9f; color:white; font-weight:bold; padding:3px;");

    // Amount fields; the read-only ones also take no focus, so tabbing skips them.
    auto importe = [pagina](const QString &nombre, bool solo_lectura) {
        auto *e = new QLineEdit(pagina);
        e->setObjectName(nombre);
        e->setAlignment(Qt::AlignRight);
        e->setReadOnly(solo_lectura);
        if (solo_lectura)
            e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    base.base = importe("txtbaseimp" + sufijo, true);
    base.retencion = importe("txtretencion" + sufijo, false);
    // The withholding is a typed percentage, limited to 8 characters and to amount keys.
    base.retencion->setMaxLength(8);
    instala_solo_importes(base.retencion);
    base.iva = importe("txtiva" + sufijo, true);
    base.total = importe(b == 0 ? "txttotal1" : "txttotal2", true);
    QFont negrita = base.total->font();
    negrita.setBold(true);
    base.total->setFont(negrita);

    enter_como_tab(pagina);

    base.barra = new QToolBar(pagina);
    base.barra->setObjectName(nombre_barra);
    base.barra->setOrientation(Qt::Vertical);
    base.barra->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct Boton {
        const char *clave, *consejo;
        QStyle::StandardPixmap icono;
    };
    // "Comparar línea" and the fortnightly copy have no meaning here and are not offered.
    static const Boton botones[] = {
        {"Nuevo", "Nueva línea", QStyle::SP_FileIcon},
        {"Guardar", "Guardar", QStyle::SP_DialogSaveButton},
        {"Borrar", "Borrar", QStyle::SP_TrashIcon},
        {"arriba", "Aumentar posición en la lista", QStyle::SP_ArrowUp},
        {"abajo", "Disminuir posición en la lista", QStyle::SP_ArrowDown},
        {"Duplicar", "Duplica linea seleccionada", QStyle::SP_FileDialogNewFolder},
    };
    for (const Boton &bt : botones) {
        QAction *a = base.barra->addAction(style()->standardIcon(bt.icono), bt.consejo);
        a->setObjectName(bt.clave);
        a->setToolTip(bt.consejo);
        // Copied into a QString for the lambda, which outlives this loop.
        const QString clave = bt.clave;
        connect(a, &QAction::triggered, this, [this, b, clave] { accion_barra(b, clave); });
    }

    base.rejilla = new Rejilla(pagina);
    base.rejilla->setObjectName(nombre_rejilla);
    base.rejilla->setMinimumSize(640, 220);

    auto *arriba = new QHBoxLayout;
    arriba->addWidget(banda);
    arriba->addWidget(base.combo);
    arriba->addStretch();
    auto *medio = new QHBoxLayout;
    medio->addWidget(base.barra);
    medio->addWidget(base.rejilla, 1);
    auto *importes = new QHBoxLayout;
    importes->addWidget(etiqueta(b == 0 ? "Base imponible 1: " : "Base imponible 2: ", base.base, pagina));
    importes->addWidget(base.base);
    importes->addWidget(etiqueta("Retencion:", base.retencion, pagina));
    importes->addWidget(base.retencion);
    importes->addWidget(new QLabel("%", pagina));
    importes->addWidget(etiqueta("IVA :", base.iva, pagina));
    importes->addWidget(base.iva);
    auto *lbltotal = etiqueta("TOTAL", base.total, pagina);
    lbltotal->setFont(negrita);
    importes->addWidget(lbltotal);
    importes->addWidget(base.total);
    auto *capa = new QVBoxLayout(pagina);
    capa->addLayout(arriba);
    capa->addLayout(medio, 1);
    capa->addLayout(importes);

    // activated fires only on a user's choice, not on the setCurrentIndex calls made while
    // loading, so loading a type never moves lines.
    connect(base.combo, &QComboBox::activated, this, [this, b] { cambia_tipoiva(b); });
    return pagina;
}

// Columns follow the draft table's fields. idlinea, idfactura, iva and idiva are kept in the grid,
// hidden and not editable, because the save, move and type-change steps read or set them by key.
void frmAltaFacturas2::configura_rejilla(int b) {
    Rejilla *g = bases_[b].rejilla;
    auto oculta = [g](const QString &clave) {
        ColumnaRejilla &c = g->agrega_columna(clave, clave, clave);
        c.fija_visible(false);
        c.fija_tipo_edicion(TipoEdicion::Ninguno);
    };
    auto numerica = [g](const QString &clave, const QString &titulo, int ancho, TipoEdicion edicion) {
        ColumnaRejilla &c = g->agrega_columna(clave, titulo, clave);
        c.fija_ancho(ancho);
        c.fija_alineacion(Qt::AlignRight | Qt::AlignVCenter);
        c.fija_tipo_orden(TipoOrden::Numerico);
        c.fija_tipo_edicion(edicion);
    };
    oculta("idlinea");
    oculta("idfactura");
    // linea gets no edit type here; antes_de_editar lets it be typed only in the new row, where it
    // chooses the line's place.
    ColumnaRejilla &num = g->agrega_columna("linea", "Num.", "linea");
    num.fija_ancho(45);
    num.fija_alineacion(Qt::AlignCenter);
    num.fija_tipo_orden(TipoOrden::Numerico);
    ColumnaRejilla &desc = g->agrega_columna("Descripcion", "Descripcion", "Descripcion");
    desc.fija_ancho(300);
    desc.fija_longitud_maxima(250);
    numerica("precio", "Precio", 80, TipoEdicion::Texto);
    numerica("cantidad", "Cantidad", 70, TipoEdicion::Texto);
    numerica("dto", "Dto%", 55, TipoEdicion::Texto);
    oculta("iva");
    oculta("idiva");
    numerica("total", "Total", 85, TipoEdicion::Ninguno);
    // The new-record row is where every added line and every duplicate starts.
    g->fija_fila_nueva(true);
    // One Enter in a typed cell stores the line, numbered and with its amount.
    g->fija_enter_guarda_fila(true);
    g->fija_permite_borrar(true);
    g->fija_permite_editar(true);
    g->fija_cabeceras_fila(true);
    g->fija_colores_alternos(true);
    g->fija_caja_agrupar(false);
    g->fija_multiseleccion(false);
}

// Wires the grid of base b to the draft: editing rules, key filtering, live line totals, numbering
// and insertion on save, and renumbering after deletes. Whatever a save or delete must pass from
// its before event to its after event lives in bases_[b].hueco and linea_borrada.
void frmAltaFacturas2::enlaza_eventos(int b) {
    Rejilla *g = bases_[b].rejilla;

    // Only Descripcion, precio, cantidad and dto can be edited, plus the line number on the new
    // row. Every other column, total included, is refused.
    connect(g, &Rejilla::antes_de_editar, this, [g](int columna, bool &cancelar) {
        const QString clave = g->columna(columna).clave();
        if (clave == "linea")
            cancelar = g->fila_actual() != Rejilla::FilaNueva;
        else
            cancelar = !(clave == "Descripcion" || clave == "precio" || clave == "cantidad" || clave == "dto");
    });

    // On a point or comma in an amount cell, thousand points are first removed from the cell's
    // open editor. The key then goes through filtra_tecla_linea, which may replace it through the
    // reference.
    connect(g, &Rejilla::tecla_editando, this, [g](int columna, int &tecla) {
        const ColumnaLinea tipo = tipo_columna(g->columna(columna).clave());
        if (tipo == ColumnaLinea::Importe && (tecla == '.' || tecla == ','))
            if (auto *caja = qobject_cast<QLineEdit *>(QApplication::focusWidget()); caja && g->isAncestorOf(caja))
                quita_punto_de_miles(caja);
        tecla = filtra_tecla_linea(tipo, tecla, g->texto_editando());
    });

    // The total shown follows each edit of price, quantity or discount; antes_de_guardar computes
    // it again before storing.
    connect(g, &Rejilla::celda_cambiada, this, [g](int columna) {
        if (tipo_columna(g->columna(columna).clave()) == ColumnaLinea::Importe)
            g->fija_valor("total", total_linea(g->valor("precio"), g->valor("cantidad"), g->valor("dto")).a_double());
        // A change to a stored line is written at once, once the cell has closed.
        if (g->fila_actual() != Rejilla::FilaNueva)
            QTimer::singleShot(0, g, [g] { g->guarda_fila(); });
    });

    // Refuses the save when the base has no VAT type, because a new line's idiva comes from the
    // combo.
    connect(g, &Rejilla::antes_de_guardar, this, [this, b, g](bool &cancelar) {
        Base &base = bases_[b];
        // Cleared first so that a refused or failed save never leaves a stale shift for the next
        // one.
        base.hueco = 0;
        try {
            const int tipo = tipo_de(b);
            if (tipo == 0) {
                mensajes::informa("Elija el tipo de IVA de la base imponible", "Atención", this);
                cancelar = true;
                return;
            }
            if (g->fila_actual() == Rejilla::FilaNueva) {
                const int siguiente = borrador_->siguiente_linea();
                bool ok = false;
                int numero = g->valor("linea").toInt(&ok);
                // An empty, invalid or too-large typed number appends the line. E.g. if
                // siguiente_linea gives 5, a typed 7 or nothing becomes 5. A typed 2 stays 2 and
                // sets hueco to 2, so that despues_de_guardar shifts the old 2, 3 and 4 down. A
                // typed 0 becomes 1.
                if (!ok || g->valor("linea").isNull() || numero >= siguiente) {
                    numero = siguiente;
                } else {
                    // Numbers start at 1; the lines from the typed place on move down once the line is stored.
                    numero = std::max(1, numero);
                    base.hueco = numero;
                }
                g->fija_valor("linea", numero);
                g->fija_valor("idfactura", id_);
                g->fija_valor("idiva", tipo);
            }
            // When importe_linea yields no value, the save is refused with the excessive-amount
            // text instead of storing the line.
            const auto importe = facturacion::importe_linea(g->valor("precio"), g->valor("cantidad"), g->valor("dto"));
            if (!importe) {
                mensajes::avisa(facturacion::texto_importe_excesivo(), "Atención", this);
                cancelar = true;
                return;
            }
            g->fija_valor("total", importe->a_double());
        } catch (const bd::ErrorBD &e) {
            mensajes::error(e.texto(), "Error", this);
            cancelar = true;
        }
    });

    // Runs the shift set by antes_de_guardar, then recomputes both totals and rebinds both grids,
    // because renumbering can touch lines of either base.
    connect(g, &Rejilla::despues_de_guardar, this, [this, b, g] {
        Base &base = bases_[b];
        try {
            if (base.hueco > 0) {
                // The new line is the last one stored for the invoice; the others make room for it.
                espera(1);
                // The update has no idiva filter: numbering runs across the whole invoice, so
                // lines of the other base move too.
                conexion.execute(QString("update ") + BorradorLineas::Tabla +
                                     " set linea=linea+1 where linea>=? and idlinea<>(select max(idlinea) from " +
                                     BorradorLineas::Tabla + ")",
                                 {base.hueco});
                base.hueco = 0;
            }
            calcula_base(b + 1);
            carga_lineas();
        } catch (const bd::ErrorBD &e) {
            mensajes::error(e.texto(), "Error", this);
        }
        espera(1);
        // After an addition, the cursor goes back to Descripcion in the new row, ready for the
        // next line.
        if (g->fila_actual() == Rejilla::FilaNueva)
            g->fija_columna_actual(g->indice_columna("Descripcion"));
    });

    // The number is kept before the delete, because afterwards the row is gone; despues_de_borrar
    // uses it to close the gap.
    connect(g, &Rejilla::antes_de_borrar, this, [this, b, g](bool &cancelar) {
        if (!mensajes::pregunta("¿Esta seguro de borrar el elemento seleccionado?", "AVISO",
                                mensajes::Icono::Informacion, this)) {
            cancelar = true;
            return;
        }
        bases_[b].linea_borrada = g->valor("linea").toInt();
    });

    connect(g, &Rejilla::despues_de_borrar, this, [this, b] {
        Base &base = bases_[b];
        try {
            // The lines after the deleted one close its gap.
            if (base.linea_borrada > 0)
                borrador_->mueve_lineas(base.linea_borrada, Hueco::Cierra);
            base.linea_borrada = 0;
            calcula_base(b + 1);
            carga_lineas();
        } catch (const bd::ErrorBD &e) {
            mensajes::error(e.texto(), "Error", this);
        }
    });
}

// Returns Rejected without showing anything when loading failed or was refused.
int frmAltaFacturas2::exec() {
    if (!puede_abrirse_)
        return QDialog::Rejected;
    return QDialog::exec();
}

// Reloads the VAT types and leaves nothing selected, which tipo_de reads as type 0.
void frmAltaFacturas2::vacia_combo(int b) {
    carga_combo(kTiposIva, bases_[b].combo);
    bases_[b].combo->setCurrentIndex(-1);
}

// Sets up a new invoice: payment form 1 as the default, a reserved id, a draft for that id, and
// the last series used with its next number.
void frmAltaFacturas2::carga_nueva() {
    combovenc->setCurrentIndex(combovenc->findText(desc_formapago(1)));
    id_ = facturacion::siguiente_id(conexion);
    // Beyond IdMaximo no draft is made and the dialog will not open.
    if (id_ > IdMaximo) {
        mensajes::avisa(facturacion::texto_sin_ids(), "Atención", parentWidget());
        puede_abrirse_ = false;
        return;
    }
    borrador_ = std::make_unique<BorradorLineas>(conexion, id_, true);
    txtserie->setText(facturacion::ultima_serie(conexion));
    propone_numero(txtserie->text());
    txtcodigo->setText(QString::number(id_));
    chkpagada->setEnabled(true);
    DTPfecha->setDate(QDate::currentDate());
    DTPpagada->setDate(QDate::currentDate());
}

// Loads the invoice named by codigo_seleccionado; a code that is not a number, or a missing row,
// refuses to open. firma_ is kept so that construye passes it back on save.
void frmAltaFacturas2::carga_edicion() {
    lbltitulo->setText("  EDITAR FACTURA");
    txtcodigo->setText(codigo_seleccionado);
    bool ok = false;
    id_ = codigo_seleccionado.trimmed().toLongLong(&ok);
    bd::Recordset rs;
    if (ok)
        rs.open("select * from emision_facturas where idfactura=" + QString::number(id_), conexion,
                bd::Cursor::ClavesLectura);
    if (!ok || rs.EOF_()) {
        mensajes::avisa("La factura seleccionada ya no existe", "Atención", parentWidget());
        puede_abrirse_ = false;
        return;
    }
    firma_ = facturacion::firma(conexion, id_);
    txtserie->setText(rs.texto("serie"));
    txtnumfac->setText(rs.texto("numfactura"));
    txtcodgeneral->setText(rs.texto("codgeneral"));
    busca_general();
    const QDate f = rs.fecha("fecha");
    DTPfecha->setDate(f.isValid() ? f : QDate::currentDate());
    for (int b = 0; b < 2; ++b) {
        const QString n = QString::number(b + 1);
        const int tipo = rs.valor("idtipoiva" + n).toInt();
        // A base of type 0 keeps no selection, and its tab and grid are then disabled below.
        if (tipo != 0)
            bases_[b].combo->setCurrentIndex(bases_[b].combo->findText(desc_tipoiva(tipo)));
        // Shown as a percentage with a decimal comma: e.g. if porcentaje gives 15.5, the field
        // reads 15,5. A null value leaves the field empty, and construye passes empty back as
        // null.
        bases_[b].retencion->setText(rs.es_nulo("retencion" + n)
                                         ? QString()
                                         : QString::number(porcentaje(rs.valor("retencion" + n))).replace('.', ','));
        if (bases_[b].combo->currentIndex() < 0) {
            XTab->setTabEnabled(b, false);
            bases_[b].rejilla->setEnabled(false);
        }
    }
    const int pago = combovenc->findText(desc_formapago(rs.valor("idpago").toLongLong()));
    combovenc->setCurrentIndex(pago);
    // A payment form that is not in the list leaves the editable text blank rather than showing
    // another item.
    if (pago < 0)
        combovenc->clearEditText();
    // The paid mark is only for new invoices; construye ignores it when editing.
    chkpagada->setEnabled(false);
    borrador_ = std::make_unique<BorradorLineas>(conexion, id_, false);
    // The checks run from the strongest lock to the weakest: annulled, then registered (the only
    // case that shows Rectificar and Anular), then with collections. Each one opens the invoice
    // read-only.
    if (rs.valor("anulada").toInt() != 0)
        bloquea(correccion::aviso_anulada());
    else if (facturacion::registrada(conexion, id_)) {
        cmdrectificar->show();
        cmdanular->show();
        bloquea(correccion::aviso_registrada());
    }
    else if (facturacion::cobrada(conexion, id_))
        bloquea("Esta factura tiene cobros: se abre solo para consultarla. Sus líneas, tipos de IVA e importes "
                "no pueden cambiarse.");
}

// Locks every header field, the combos, the withholding and Aceptar. solo_lectura_ also stops the
// series handler and cmdaceptar_Click. The grids themselves stay enabled; only their new row,
// editing and deleting are turned off.
void frmAltaFacturas2::bloquea(const QString &motivo) {
    solo_lectura_ = true;
    for (QLineEdit *e : {txtserie, txtnumfac, txtcodgeneral})
        e->setReadOnly(true);
    for (QWidget *w : std::initializer_list<QWidget *>{DTPfecha, combovenc, cmdbuscageneral, cmdanadirgeneral,
                                                       chkpagada, cmdaceptar})
        w->setEnabled(false);
    for (Base &b : bases_) {
        b.combo->setEnabled(false);
        b.retencion->setReadOnly(true);
        b.barra->setEnabled(false);
        b.rejilla->fija_fila_nueva(false);
        b.rejilla->fija_permite_editar(false);
        b.rejilla->fija_permite_borrar(false);
    }
    // Parented on the caller, because the editor is still being built and is not shown yet.
    mensajes::informa(motivo, "Atención", parentWidget());
}

// 0 means no type is chosen; antes_de_guardar and construye treat that as an empty base.
int frmAltaFacturas2::tipo_de(int b) const {
    const QComboBox *c = bases_[b].combo;
    return c->currentIndex() < 0 ? 0 : id_tipoiva(c->currentText());
}

// Each grid shows only the draft lines of its base's VAT type, in line order; with no type chosen,
// the query asks for idiva=0.
QString frmAltaFacturas2::sentencia_lineas(int b) const {
    return QString("SELECT * from ") + BorradorLineas::Tabla + " WHERE idiva=" + QString::number(tipo_de(b)) +
           " ORDER BY linea ASC";
}

void frmAltaFacturas2::enlaza_rejilla(int b) {
    Rejilla *g = bases_[b].rejilla;
    g->fija_cadena_conexion(cadena_conexion);
    g->fija_origen(sentencia_lineas(b));
    g->reenlaza();
    g->fija_conserva_orden(true);
}

// Rebinds both grids; needed after any change that can renumber or retype lines of either base.
void frmAltaFacturas2::carga_lineas() {
    for (int b = 0; b < 2; ++b)
        enlaza_rejilla(b);
}

// Takes a base number, 1 or 2, not an index; returns null outside that range or for an unknown
// key.
QAction *frmAltaFacturas2::boton(int base, const QString &clave) const {
    if (base < 1 || base > 2)
        return nullptr;
    return bases_[base - 1].barra->findChild<QAction *>(clave);
}

// The number only guards the range: both bases and the grand total are always refreshed from a
// single construye and calcula pass. A database error while building leaves the shown amounts
// unchanged.
void frmAltaFacturas2::calcula_base(int numero) {
    if (numero < 1 || numero > 2)
        return;
    const CursorEspera cursor;
    // The screen shows what the invoice will store: one computation for both.
    facturacion::FacturaEmitida f;
    try {
        f = construye();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    facturacion::calcula(f);
    for (int b = 0; b < 2; ++b) {
        const facturacion::BaseIva &calculada = f.bases[b];
        bases_[b].base->setText(calculada.base.texto());
        bases_[b].iva->setText(calculada.cuota.texto());
        bases_[b].total->setText(calculada.total.texto());
    }
    txttotal->setText(f.total.texto());
}

// Builds the invoice exactly as the screen shows it. The id is 0 for a new invoice, so the save
// creates one. Each chosen base gets its VAT percentage from tipoiva, and its withholding as the
// typed text, or null when empty.
facturacion::FacturaEmitida frmAltaFacturas2::construye() const {
    facturacion::FacturaEmitida f;
    f.id = edicion() ? id_ : 0;
    f.serie = txtserie->text().trimmed();
    f.numero = txtnumfac->text().trimmed();
    f.tipo = tipo_;
    f.rectificacion = rectificacion_;
    f.rectificada = rectificada_;
    f.rectificada_libro = rectificada_libro_;
    f.fecha = DTPfecha->date();
    f.codgeneral = txtcodgeneral->text().trimmed().toLongLong();
    f.nombre_cliente = txtnombre->text();
    f.idpago = id_formapago(combovenc->currentText());
    for (int b = 0; b < 2; ++b) {
        facturacion::BaseIva &base = f.bases[b];
        base.idtipo = tipo_de(b);
        if (base.idtipo != 0)
            base.porcentaje = conexion.escalar("select iva from tipoiva where idtipo=?", {base.idtipo});
        const QString retencion = bases_[b].retencion->text().trimmed();
        base.retencion = retencion.isEmpty() ? QVariant() : QVariant(retencion);
    }
    if (borrador_)
        f.lineas = borrador_->lineas();
    if (!edicion() && chkpagada->isChecked())
        f.cobrada_el = DTPpagada->date();
    // True only if the user kept the number propone_numero offered: e.g. if 12 was proposed and 15
    // was typed, it is false.
    f.numero_propuesto = !edicion() && !numero_propuesto_.isEmpty() && f.numero == numero_propuesto_;
    f.firma = firma_;
    return f;
}

bool frmAltaFacturas2::busca_general() { return comprueba_tercero(txtcodgeneral, txtnombre, "cliente", this); }

// Keeps the two bases on different VAT types. If the other base has lines of the chosen type, the
// choice is refused and this combo goes back to its lines' type, or to none if it has no lines. If
// the other base only has that type selected, it is cleared. When this base already has lines,
// they are retyped in the draft; otherwise the grid is just rebound to the new type.
void frmAltaFacturas2::cambia_tipoiva(int b) {
    const CursorEspera cursor;
    Base &este = bases_[b];
    Base &otra = bases_[1 - b];
    try {
        const bool otra_con_lineas = otra.rejilla->filas() > 0;
        // Row 1 stands for the whole base, because every line in a grid has the type its query
        // filters on.
        const int tipo_otra = otra_con_lineas ? otra.rejilla->dato(1, "idiva").toInt() : 0;
        const int elegido = id_tipoiva(este.combo->currentText());
        if (otra_con_lineas && elegido == tipo_otra) {
            mensajes::informa("El tipo de IVA elegido ya se encuentra seleccionado en la otra base imponible",
                              "Atención", this);
            if (este.rejilla->filas() == 0)
                vacia_combo(b);
            else
                este.combo->setCurrentIndex(este.combo->findText(desc_tipoiva(este.rejilla->dato(1, "idiva").toInt())));
            return;
        }
        // Two bases never share a type: the other base, still without lines, lets go of it.
        if (!otra_con_lineas && tipo_de(1 - b) == elegido)
            vacia_combo(1 - b);
        if (este.rejilla->filas() > 0) {
            const int antiguo = este.rejilla->dato(1, "idiva").toInt();
            espera(1);
            borrador_->cambia_tipo(antiguo, elegido);
            carga_lineas();
            calcula_base(b + 1);
        } else {
            enlaza_rejilla(b);
        }
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
}

// Nuevo and Guardar work from any row. The other actions need a stored line to be selected, so
// they do nothing on the new row or when no row is current.
void frmAltaFacturas2::accion_barra(int b, const QString &clave) {
    Rejilla *g = bases_[b].rejilla;
    if (!g->isEnabled())
        return;
    if (clave == "Nuevo") {
        // To the empty row at the top, ready for a description.
        g->fija_fila_actual(Rejilla::FilaNueva);
        g->fija_columna_actual(g->indice_columna("Descripcion"));
        if (QWidget *vista = g->vista_tabla())
            vista->setFocus();
        return;
    }
    if (clave == "Guardar") {
        g->guarda_fila();
        return;
    }
    const int fila = g->fila_actual();
    if (fila == Rejilla::FilaNueva || fila <= 0)
        return;
    const CursorEspera cursor;
    espera(1);
    try {
        if (clave == "Borrar") {
            g->borra_seleccionadas();
        } else if (clave == "arriba" || clave == "abajo") {
            mueve_linea(b, clave == "arriba");
        } else if (clave == "Duplicar") {
            // A copy goes through the new-record row, numbered and checked as a typed line.
            const QVariant descripcion = g->valor("Descripcion"), precio = g->valor("precio"),
                           cantidad = g->valor("cantidad"), dto = g->valor("dto");
            if (!g->fija_fila_actual(Rejilla::FilaNueva))
                return;
            g->fija_valor("Descripcion", descripcion);
            g->fija_valor("precio", precio);
            g->fija_valor("cantidad", cantidad);
            g->fija_valor("dto", dto);
            if (!g->guarda_fila())
                g->cancela_edicion();
        }
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
}

void frmAltaFacturas2::mueve_linea(int b, bool arriba) {
    Rejilla *g = bases_[b].rejilla;
    const int numero = g->valor("linea").toInt();
    const qint64 idlinea = g->valor("idlinea").toLongLong();
    const QString tabla = BorradorLineas::Tabla;
    if (arriba ? numero == 1 : numero == borrador_->siguiente_linea() - 1)
        return;
    // The line swaps places with its neighbour in number order, which may sit in the other base.
    const int vecina = arriba ? numero - 1 : numero + 1;
    bd::Transaccion t(conexion);
    conexion.execute("update " + tabla + " set linea=? where linea=?", {numero, vecina});
    conexion.execute("update " + tabla + " set linea=? where idlinea=?", {vecina, idlinea});
    t.confirma();
    carga_lineas();
    // The moved line stays the current one, so that it can be moved again.
    selecciona_linea(b, idlinea);
}

// Looks through rows 1 to filas for the idlinea; if it is not in this base's grid, the current row
// is left as it is.
void frmAltaFacturas2::selecciona_linea(int b, qint64 idlinea) {
    Rejilla *g = bases_[b].rejilla;
    for (int f = 1; f <= g->filas(); ++f)
        if (g->dato(f, "idlinea").toLongLong() == idlinea) {
            g->fija_fila_actual(f);
            return;
        }
}

// FocusOut is never consumed, so the field still loses focus normally. Only F2 in the client code
// is swallowed, after opening the search.
bool frmAltaFacturas2::eventFilter(QObject *obj, QEvent *ev) {
    if (ev->type() == QEvent::FocusOut) {
        const auto razon = static_cast<QFocusEvent *>(ev)->reason();
        // Only a move to another field of this dialog leaves the field; "Cancelar" does
        // not check what it is about to throw away.
        const bool sale = !cerrando_ && isVisible() && razon != Qt::ActiveWindowFocusReason &&
                          razon != Qt::PopupFocusReason && QApplication::focusWidget() != cmdcancelar;
        if (sale) {
            if (obj == txtcodgeneral)
                busca_general();
            // Leaving a withholding field recomputes the totals, because construye reads the typed
            // withholding.
            for (int b = 0; b < 2; ++b)
                if (obj == bases_[b].retencion)
                    calcula_base(b + 1);
        }
        return false;
    }
    if (ev->type() == QEvent::KeyPress && obj == txtcodgeneral &&
        static_cast<QKeyEvent *>(ev)->key() == Qt::Key_F2) {
        cmdbuscageneral_Click();
        return true;
    }
    return QDialog::eventFilter(obj, ev);
}

// The payment date can only be changed while the invoice is marked paid.
void frmAltaFacturas2::chkpagada_Click() {
    const bool si = chkpagada->isChecked();
    DTPpagada->setEnabled(si);
    lblfechapago->setEnabled(si);
}

void frmAltaFacturas2::cmdbuscageneral_Click() {
    busca_tercero("cliente", txtcodgeneral, this);
    busca_general();
}

// frmAltaGenerales is opened as an addition of a client; the scope guard puts modo_edicion back on
// every exit.
void frmAltaFacturas2::cmdanadirgeneral_Click() {
    const QString modo = modo_edicion;
    const auto restaura = qScopeGuard([modo] { modo_edicion = modo; });
    modo_edicion = "AÑADIR";
    tipo_general = "cliente";
    frmAltaGenerales alta(this);
    alta.exec();
}

void frmAltaFacturas2::cmdcancelar_Click() { reject(); }

// cerrando_ is set first, so FocusOut events raised while closing neither check the client nor
// recompute. After a save or an annulment, guardada_ skips dropping the pending edits.
void frmAltaFacturas2::done(int r) {
    cerrando_ = true;
    // Nothing was written outside the draft: closing without saving leaves the invoice as it was.
    if (r == QDialog::Rejected && !guardada_)
        for (const Base &b : bases_)
            b.rejilla->cancela_edicion();
    QDialog::done(r);
}

// Saves any edited but unsaved row in each grid. At the first refused save it shows that base's
// tab and stops, so Aceptar does not go on with a line missing.
bool frmAltaFacturas2::guarda_pendientes() {
    for (int b = 0; b < 2; ++b) {
        Rejilla *g = bases_[b].rejilla;
        if (g->fila_cambiada() && !g->guarda_fila()) {
            XTab->setCurrentIndex(b);
            return false;
        }
    }
    return true;
}

// Runs the steps in order: pending lines, required fields, a valid client, then the save. Any
// failure keeps the dialog open. Only a completed save sets guardada_, refreshes the invoice lists
// and closes.
void frmAltaFacturas2::cmdaceptar_Click() {
    if (solo_lectura_)
        return;
    // A line still being typed belongs to the invoice the user sees.
    if (!guarda_pendientes())
        return;
    // txttotal is read-only and filled by calcula_base, so it is empty only if the totals were
    // never computed.
    if (txtnumfac->text().trimmed().isEmpty() || txtcodgeneral->text().trimmed().isEmpty() ||
        txttotal->text().trimmed().isEmpty()) {
        mensajes::avisa("Campos 'Número Factura', 'Cliente/proveedor' y 'Total' requeridos", "Atención", this);
        return;
    }
    if (!busca_general())
        return;
    try {
        if (!guarda())
            return;
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    guardada_ = true;
    MDIPrincipal::recarga_facturas();
    accept();
}

// A Rechazo from facturacion::guarda is shown as a warning and keeps the dialog open; an ErrorBD
// goes up to cmdaceptar_Click. On success, the fields take back the id and number the saved
// invoice carries.
bool frmAltaFacturas2::guarda() {
    const CursorEspera cursor;
    facturacion::FacturaEmitida f = construye();
    try {
        facturacion::guarda(conexion, f);
    } catch (const facturacion::Rechazo &r) {
        mensajes::avisa(r.texto(), "Atención", this);
        return false;
    }
    id_ = f.id;
    txtcodigo->setText(QString::number(id_));
    txtnumfac->setText(f.numero);
    return true;
}

// Remembered so that construye can tell whether the user kept the proposed number.
void frmAltaFacturas2::propone_numero(const QString &serie) {
    numero_propuesto_ = facturacion::siguiente_numero(conexion, serie);
    txtnumfac->setText(numero_propuesto_);
}

// The annulment writes through facturacion::anula on this invoice's id. guardada_ keeps done from
// treating the close as a cancel.
void frmAltaFacturas2::cmdanular_Click() {
    if (!correccion::anula(txtnumfac->text(), [this](const QString &motivo) { facturacion::anula(conexion, id_, motivo); },
                           this))
        return;
    guardada_ = true;
    accept();
}

// The rectification starts from the stored invoice, not from the screen; this editor closes only
// if the rectifying invoice was saved.
void frmAltaFacturas2::cmdrectificar_Click() {
    facturacion::FacturaEmitida original;
    try {
        original = facturacion::lee(conexion, id_);
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    if (correccion::rectifica(original, this))
        accept();
}

// Called on a new editor after construction, so id_ is the new invoice's reserved id and the draft
// belongs to it. The header and both bases copy the original, with the next number of its series.
// Each original line is written into the draft under the new id. By differences, its quantity
// (taken through porcentaje) and its amount are negated: e.g. an amount of 30 goes in as -30.
void frmAltaFacturas2::prepara_rectificativa(const facturacion::FacturaEmitida &original,
                                             facturacion::TipoFactura tipo, facturacion::Rectificacion forma) {
    tipo_ = tipo;
    rectificacion_ = forma;
    rectificada_ = original.id;
    // one booked without lines is known by its VAT-book row
    rectificada_libro_ = original.id == 0 ? original.bases[0].idfactura_libro : 0;
    lbltitulo->setText("  FACTURA RECTIFICATIVA DE " + original.numero);
    txtserie->setText(original.serie);
    propone_numero(original.serie);
    txtcodgeneral->setText(QString::number(original.codgeneral));
    busca_general();
    const int pago = combovenc->findText(desc_formapago(original.idpago));
    combovenc->setCurrentIndex(pago);
    for (int b = 0; b < 2; ++b) {
        const facturacion::BaseIva &base = original.bases[b];
        if (base.idtipo != 0)
            bases_[b].combo->setCurrentIndex(bases_[b].combo->findText(desc_tipoiva(base.idtipo)));
        bases_[b].retencion->setText(base.retencion.isNull() ? QString() : facturacion::texto_decimal(base.retencion));
    }
    // By differences the lines start as the whole amount taken back; the user leaves what differs.
    const bool diferencias = forma == facturacion::Rectificacion::Diferencias;
    QVector<facturacion::Linea> lineas = original.lineas;
    // Only the first base becomes a line: e.g. a base of 100 gives price 100, quantity 1 and
    // amount 100, or amount -100 by differences.
    if (lineas.isEmpty() && original.bases[0].idtipo != 0) {
        // booked without lines: its base, as one line
        facturacion::Linea l;
        l.numero = 1;
        l.descripcion = "Factura " + original.numero;
        l.precio = original.bases[0].base.a_double();
        l.cantidad = 1;
        l.idiva = original.bases[0].idtipo;
        l.importe = original.bases[0].base;
        lineas << l;
    }
    for (const facturacion::Linea &l : lineas)
        conexion.execute(QString("insert into ") + BorradorLineas::Tabla +
                             " (idfactura, linea, Descripcion, precio, cantidad, dto, idiva, total) "
                             "values (?,?,?,?,?,?,?,?)",
                         {id_, l.numero, l.descripcion, l.precio,
                          diferencias ? QVariant(-facturacion::porcentaje(l.cantidad)) : l.cantidad, l.dto, l.idiva,
                          (diferencias ? -l.importe : l.importe).a_double()});
    // Rebinds the grids to the new draft lines and computes the totals the user starts from.
    carga_lineas();
    calcula_base(1);
    calcula_base(2);
}
