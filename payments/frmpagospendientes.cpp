/*
 * Shows the due items of issued invoices (collections) or received invoices (payments) in GridEX1,
 * and the payments of the chosen due item in GridEX2. From here the user records a payment,
 * cancels selected payments, filters the due items and prints listings. Choosing a row runs
 * carga_dato, which reads the stored due item into mostrado_, fills the invoice panel and rebinds
 * GridEX2. After a write, tras_escribir refreshes the cached paid sums and both grids. The
 * Pendiente and Estado columns are computed while rows are painted, from the pagado_ cache, which
 * olvida_pagado empties on each rebinding.
 */
#include "payments/frmpagospendientes.h"

#include "app/MDIPrincipal.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "parties/frmbusqueda.h"
#include "views/frmimpresion.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

using controles::CursorEspera;
using controles::etiqueta;

namespace {

const QString texto_sin_vencimiento = "Seleccione el vencimiento de la factura deseada\npara poder anular o realizar el cargo deseado";
const QString texto_cantidad_mala = "La cantidad debe ser un importe mayor que cero, con dos decimales como máximo";

QString moneda(Importe i) { return i.texto_moneda() + " €"; }

// An amount as the user typed it: comma or point, two decimals at most, above zero.
std::optional<Importe> cantidad_tecleada(const QString &texto) {
    // Two forms are accepted: thousands grouped with points plus optional comma decimals, as
    // "1.234,5", or plain digits with one point or comma and up to two decimals, as "12.5",
    // "12,50" or "12,".
    static const QRegularExpression valida(R"(^\d{1,3}(\.\d{3})+(,\d{0,2})?$|^\d+([.,]\d{0,2})?$)");
    const QString t = texto.trimmed();
    if (!valida.match(t).hasMatch())
        return std::nullopt;
    // A trailing separator is cut off, so "12," is parsed as "12".
    auto i = Importe::analiza(t.endsWith(',') || t.endsWith('.') ? t.chopped(1) : t);
    // Text that cannot be parsed, and any amount of zero or less such as "0,00", gives no amount.
    if (!i || *i <= Importe())
        return std::nullopt;
    return i;
}

// Text that is not a whole number gives 0, as QString::toLongLong returns on failure.
qint64 entero(const QVariant &v) { return v.toString().trimmed().toLongLong(); }

} // namespace

frmpagospendientes::frmpagospendientes(QWidget *padre) : QWidget(padre) {
    setObjectName("frmpagospendientes");
    setWindowTitle("Mantenimiento de Cobros/Pagos Pendientes");
    crea_controles();

    const QDate hoy = QDate::currentDate();
    DTfecha->setDate(hoy);
    // The search dates start as the current year and the payment date as today.
    const auto anyo = rango_anyo(hoy);
    DTdesde->setDate(anyo.first);
    DThasta->setDate(anyo.second);

    // The due items are bound first; carga_combos then attaches the method list to GridEX1 and
    // arms the first-paint hook for invoice numbers.
    enlaza_vencimientos(sql_vencimientos(modo_));
    carga_combos();
}

frmpagospendientes::~frmpagospendientes() {
    // grid_activo is cleared only while it still points at this window's grid, so a grid set by
    // another window is left alone.
    if (grid_activo == GridEX1)
        grid_activo = nullptr;
}

// ---------------------------------------------------------------- layout

void frmpagospendientes::crea_controles() {
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(2);

    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    cobros = Toolbar1->addAction(style()->standardIcon(QStyle::SP_ArrowDown), "Cobros");
    cobros->setObjectName("cobros");
    pagos = Toolbar1->addAction(style()->standardIcon(QStyle::SP_ArrowUp), "Pagos");
    pagos->setObjectName("pagos");
    salir = Toolbar1->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), "Salir");
    salir->setObjectName("salir");
    connect(cobros, &QAction::triggered, this, &frmpagospendientes::cobros_Click);
    connect(pagos, &QAction::triggered, this, &frmpagospendientes::pagos_Click);
    connect(salir, &QAction::triggered, this, &frmpagospendientes::salir_Click);
    principal->addWidget(Toolbar1);

    lbltitulo = new QLabel("COBROS PENDIENTES", this);
    lbltitulo->setObjectName("lbltitulo");
    lbltitulo->setAlignment(Qt::AlignCenter);
    lbltitulo->setAutoFillBackground(true);
    {
        QFont f = lbltitulo->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 4);
        lbltitulo->setFont(f);
        QPalette p = lbltitulo->palette();
        p.setColor(QPalette::Window, palette().color(QPalette::Highlight));
        p.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
        lbltitulo->setPalette(p);
    }
    principal->addWidget(lbltitulo);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName("SSTab1");
    principal->addWidget(SSTab1);

    // ---- tab "Busqueda"
    auto *busqueda = new QWidget(SSTab1);
    auto *gb = new QGridLayout(busqueda);
    // Every line box and date box gets this window's event filter, so the Enter, F2, focus and
    // amount-key handling in eventFilter reaches them.
    auto linea = [this](QWidget *padre, const char *nombre, int maximo) {
        auto *e = new QLineEdit(padre);
        e->setObjectName(nombre);
        if (maximo > 0)
            e->setMaxLength(maximo);
        e->installEventFilter(this);
        return e;
    };
    auto boton = [](QWidget *padre, const char *nombre, const QString &texto) {
        auto *b = new QPushButton(texto, padre);
        b->setObjectName(nombre);
        return b;
    };
    auto fecha = [this](QWidget *padre, const char *nombre) {
        auto *d = controles::fecha(nombre, padre);
        d->installEventFilter(this);
        return d;
    };

    // a whole invoice number, as long as the column holds
    txtidfactura = linea(busqueda, "txtidfactura", 50);
    txtidcliente = linea(busqueda, "txtidcliente", 6);
    txtidpago = linea(busqueda, "txtidpago", 6);
    instala_solo_numeros(txtidcliente);
    instala_solo_numeros(txtidpago);
    cmdcliente = boton(busqueda, "cmdcliente", "...");
    cmdcliente->setToolTip("Buscar");
    cmdpago = boton(busqueda, "cmdpago", "...");
    cmdpago->setToolTip("Buscar");
    lblcliente = etiqueta("Cliente:", txtidcliente, busqueda);
    lblcliente->setObjectName("lblcliente");
    lblnombrecliente = new QLabel(busqueda);
    lblnombrecliente->setObjectName("lblnombrecliente");
    lbldescpago = new QLabel(busqueda);
    lbldescpago->setObjectName("lbldescpago");
    DTdesde = fecha(busqueda, "DTdesde");
    DThasta = fecha(busqueda, "DThasta");
    cmdmes = boton(busqueda, "cmdmes", "M");
    cmdmes->setToolTip("Mes Actual");
    cmdano = boton(busqueda, "cmdano", "A");
    cmdano->setToolTip("Año actual");
    cmdfiltrar = boton(busqueda, "cmdfiltrar", "&Filtrar");
    cmdlimpiar = boton(busqueda, "cmdlimpiar", "&Limpiar");

    gb->addWidget(etiqueta("Factura:", txtidfactura, busqueda), 0, 0);
    gb->addWidget(txtidfactura, 0, 1);
    gb->addWidget(lblcliente, 1, 0);
    gb->addWidget(txtidcliente, 1, 1);
    gb->addWidget(cmdcliente, 1, 2);
    gb->addWidget(lblnombrecliente, 1, 3, 1, 4);
    gb->addWidget(etiqueta("Forma de Pago:", txtidpago, busqueda), 2, 0);
    gb->addWidget(txtidpago, 2, 1);
    gb->addWidget(cmdpago, 2, 2);
    gb->addWidget(lbldescpago, 2, 3, 1, 4);
    gb->addWidget(etiqueta("Desde:", DTdesde, busqueda), 3, 0);
    gb->addWidget(DTdesde, 3, 1);
    gb->addWidget(etiqueta("Hasta:", DThasta, busqueda), 3, 3);
    gb->addWidget(DThasta, 3, 4);
    gb->addWidget(cmdmes, 3, 5);
    gb->addWidget(cmdano, 3, 6);
    gb->addWidget(cmdfiltrar, 4, 4);
    gb->addWidget(cmdlimpiar, 4, 5, 1, 2);
    gb->setColumnStretch(7, 1);
    SSTab1->addTab(busqueda, "Búsqueda");

    connect(cmdcliente, &QPushButton::clicked, this, &frmpagospendientes::cmdcliente_Click);
    connect(cmdpago, &QPushButton::clicked, this, &frmpagospendientes::cmdpago_Click);
    connect(cmdmes, &QPushButton::clicked, this, &frmpagospendientes::cmdmes_Click);
    connect(cmdano, &QPushButton::clicked, this, &frmpagospendientes::cmdano_Click);
    connect(cmdfiltrar, &QPushButton::clicked, this, &frmpagospendientes::cmdfiltrar_Click);
    connect(cmdlimpiar, &QPushButton::clicked, this, &frmpagospendientes::cmdlimpiar_Click);
    connect(txtidfactura, &QLineEdit::editingFinished, this, &frmpagospendientes::txtidfactura_LostFocus);
    connect(txtidcliente, &QLineEdit::editingFinished, this, &frmpagospendientes::txtidcliente_LostFocus);
    connect(txtidpago, &QLineEdit::editingFinished, this, &frmpagospendientes::txtidpago_LostFocus);

    // ---- tab "Cobros y pagos"
    auto *detalle = new QWidget(SSTab1);
    auto *gd = new QGridLayout(detalle);
    auto lectura = [&](const char *nombre) {
        QLineEdit *e = linea(detalle, nombre, 0);
        e->setReadOnly(true);
        // The read-only boxes take focus only by click, so Tab skips over them.
        e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    txtfactura = lectura("txtfactura");
    txtvencimiento = lectura("txtvencimiento");
    txtbase = lectura("txtbase");
    txtiva = lectura("txtiva");
    txttotal = lectura("txttotal");
    txtcobrado = lectura("txtcobrado");
    txtacobrar = lectura("txtacobrar");
    for (QLineEdit *e : {txtbase, txtiva, txttotal, txtcobrado, txtacobrar})
        e->setAlignment(Qt::AlignRight);
    lblformapago = new QLabel(detalle);
    lblformapago->setObjectName("lblformapago");
    txtcantidad = linea(detalle, "txtcantidad", 0);
    txtcantidad->setAlignment(Qt::AlignRight);
    txtconcepto = linea(detalle, "txtconcepto", 50);
    DTfecha = fecha(detalle, "DTfecha");
    cmdcobrar = boton(detalle, "cmdcobrar", "&Cobrar");
    cmdanular = boton(detalle, "cmdanular", "&Anular");
    cmdanular->setEnabled(false);
    cmdlistado = boton(detalle, "cmdlistado", "&Listado");
    opttodos = new QRadioButton("&Todos", detalle);
    opttodos->setObjectName("opttodos");
    opttodos->setChecked(true);
    // Alt+P is "&Pagar" and Alt+C "&Cobrar": the options take other letters
    optpendientes = new QRadioButton("P&endientes", detalle);
    optpendientes->setObjectName("optpendientes");
    optrecibos = new QRadioButton("&Recibos", detalle);
    optrecibos->setObjectName("optrecibos");

    gd->addWidget(etiqueta("Factura:", txtfactura, detalle), 0, 0);
    gd->addWidget(txtfactura, 0, 1);
    gd->addWidget(etiqueta("Vencimiento:", txtvencimiento, detalle), 0, 2);
    gd->addWidget(txtvencimiento, 0, 3);
    gd->addWidget(lblformapago, 0, 4, 1, 3);
    gd->addWidget(etiqueta("Base:", txtbase, detalle), 1, 0);
    gd->addWidget(txtbase, 1, 1);
    gd->addWidget(etiqueta("IVA:", txtiva, detalle), 1, 2);
    gd->addWidget(txtiva, 1, 3);
    gd->addWidget(etiqueta("Total:", txttotal, detalle), 1, 4);
    gd->addWidget(txttotal, 1, 5);
    gd->addWidget(etiqueta("Cobrado:", txtcobrado, detalle), 2, 0);
    gd->addWidget(txtcobrado, 2, 1);
    gd->addWidget(etiqueta("A cobrar:", txtacobrar, detalle), 2, 2);
    gd->addWidget(txtacobrar, 2, 3);
    gd->addWidget(etiqueta("Cantidad:", txtcantidad, detalle), 3, 0);
    gd->addWidget(txtcantidad, 3, 1);
    gd->addWidget(etiqueta("Concepto:", txtconcepto, detalle), 3, 2);
    gd->addWidget(txtconcepto, 3, 3, 1, 3);
    gd->addWidget(etiqueta("Fecha:", DTfecha, detalle), 4, 0);
    gd->addWidget(DTfecha, 4, 1);
    auto *botones = new QHBoxLayout;
    botones->addWidget(cmdcobrar);
    botones->addWidget(cmdanular);
    botones->addWidget(cmdlistado);
    auto *opciones = new QGroupBox(detalle);
    auto *lo = new QHBoxLayout(opciones);
    lo->addWidget(opttodos);
    lo->addWidget(optpendientes);
    lo->addWidget(optrecibos);
    botones->addWidget(opciones);
    botones->addStretch();
    gd->addLayout(botones, 5, 0, 1, 7);
    gd->setColumnStretch(6, 1);
    SSTab1->addTab(detalle, "Cobros y pagos");
    // The window opens on the "Cobros y pagos" tab.
    SSTab1->setCurrentIndex(1);

    connect(cmdcobrar, &QPushButton::clicked, this, &frmpagospendientes::cmdcobrar_Click);
    connect(cmdanular, &QPushButton::clicked, this, &frmpagospendientes::cmdanular_Click);
    connect(cmdlistado, &QPushButton::clicked, this, &frmpagospendientes::cmdlistado_Click);

    // ---- the two grids
    SSSplitter1 = new QSplitter(Qt::Vertical, this);
    SSSplitter1->setObjectName("SSSplitter1");
    principal->addWidget(SSSplitter1, 1);

    GridEX1 = new Rejilla(SSSplitter1);
    GridEX1->setObjectName("GridEX1");
    struct Col {
        const char *clave, *titulo;
        bool visible;
    };
    // Each entry is key, title and visibility; the key is also the pagos_pendientes field the
    // column is bound to.
    const Col vencimientos[] = {
        {"numfactura", "Nº Factura", true}, {"nombre", "Nombre", true},
        {"fecha", "Fecha", true},           {"idpago", "Forma de pago", true},
        {"descripcion", "Descripción", true}, {"cantidad", "cantidad", true},
        {"vencimiento", "vencimiento", true}, {"idpendiente", "idpendiente", false},
        {"idfactura", "idfactura", false},  {"idorden", "idorden", false},
        {"tipo", "tipo", false},            {"codgeneral", "Cliente", false},
        {"comentario", "comentario", false}, {"tipofactura", "tipofactura", false},
    };
    for (const Col &c : vencimientos) {
        ColumnaRejilla &col = GridEX1->agrega_columna(c.clave, c.titulo, c.clave);
        col.fija_visible(c.visible);
        col.fija_tipo_edicion(TipoEdicion::Ninguno);
    }
    GridEX1->columna("cantidad").fija_alineacion(Qt::AlignRight | Qt::AlignVCenter);
    GridEX1->columna("cantidad").fija_formato(Formato::Moneda);
    // Pendiente and Estado are bound to no field; formatea fills them for each row as it is
    // painted.
    for (const char *clave : {"Pendiente", "Estado"}) {
        ColumnaRejilla &col = GridEX1->agrega_columna(clave, clave);
        col.fija_tipo_edicion(TipoEdicion::Ninguno);
        // filled while painting: there is nothing to sort or group by
        col.fija_ordenable(false);
        col.fija_agrupable(false);
        // The flag adds 1, so Pendiente goes to position 8 and Estado to 9.
        col.fija_posicion(8 + (QString(clave) == "Estado"));
    }
    GridEX1->columna("Pendiente").fija_alineacion(Qt::AlignRight | Qt::AlignVCenter);
    GridEX1->columna("Pendiente").fija_formato(Formato::Moneda);
    GridEX1->fija_multiseleccion(true);
    GridEX1->fija_caja_agrupar(true);
    GridEX1->fija_texto_caja_agrupar("Arrastre cabecera de columna aquí para agrupar");
    GridEX1->define_estilo("pagado", {QColor(128, 255, 128), QColor(), false});
    GridEX1->define_estilo("mediopagar", {QColor(Qt::yellow), QColor(), false});
    GridEX1->define_estilo("sinpagar", {QColor(Qt::white), QColor(), true});

    GridEX2 = new Rejilla(SSSplitter1);
    GridEX2->setObjectName("GridEX2");
    const Col pagos_cols[] = {
        {"numfactura", "Nº Factura", true}, {"nombre", "Nombre", true},
        {"fecha", "Fecha", true},           {"cantidad", "Cantidad", true},
        {"vencimiento", "Vencimiento", true}, {"comentario", "Comentario", true},
        {"idpendiente", "idpendiente", false}, {"idfactura", "idfactura", false},
        {"idorden", "idorden", false},      {"tipo", "tipo", false},
        {"codgeneral", "codgeneral", false}, {"idpago", "idpago", false},
        {"descripcion", "descripcion", false}, {"tipofactura", "tipofactura", false},
        {"asiento", "asiento", false},
    };
    for (const Col &c : pagos_cols) {
        ColumnaRejilla &col = GridEX2->agrega_columna(c.clave, c.titulo, c.clave);
        col.fija_visible(c.visible);
        col.fija_tipo_edicion(TipoEdicion::Ninguno);
    }
    GridEX2->columna("cantidad").fija_alineacion(Qt::AlignRight | Qt::AlignVCenter);
    GridEX2->columna("cantidad").fija_formato(Formato::Moneda);
    GridEX2->fija_multiseleccion(true);
    GridEX2->fija_caja_agrupar(false);
    SSSplitter1->setStretchFactor(0, 1);
    SSSplitter1->setStretchFactor(1, 1);

    for (Rejilla *g : {GridEX1, GridEX2}) {
        g->fija_cadena_conexion(cadena_conexion);
        g->fija_permite_editar(false);
        g->fija_fila_nueva(false);
        g->fija_permite_borrar(false);
        // Each grid sorts by the clicked header through ordena_columna.
        connect(g, &Rejilla::cabecera_pulsada, this, [g](int columna) { ordena_columna(g, columna); });
    }
    connect(GridEX1, &Rejilla::formatear_fila, this, &frmpagospendientes::formatea);
    connect(GridEX1, &Rejilla::seleccion_cambiada, this, &frmpagospendientes::carga_dato);
    // Moving the current row reloads the panel only while the grid is visible, whereas a change of
    // selection always does.
    connect(GridEX1, &Rejilla::fila_actual_cambiada, this, [this] {
        if (GridEX1->isVisible())
            carga_dato();
    });
    connect(GridEX2, &Rejilla::seleccion_cambiada, this, [this] {
        // Anular is enabled only once a payment row is selected in a non-empty grid; carga_dato
        // disables it again for each new due item.
        if (GridEX2->filas() > 0)
            cmdanular->setEnabled(true);
    });
}

// ---------------------------------------------------------------- activation and modes

void frmpagospendientes::activa() {
    // GridEX1 becomes the grid that the main window's view commands act on.
    grid_activo = GridEX1;
    if (auto *p = MDIPrincipal::instancia())
        p->habilita_ver(true);
    // The window is shown maximized inside its MDI subwindow.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        if (!sub->isMaximized())
            sub->showMaximized();
    // due items and payments saved elsewhere (an invoice saved, a collection recorded) show at once
    if (firma_cambios(conexion) != firma_)
        recarga();
    // the number box is on the search tab; focus on a hidden box would leave the user nowhere
    if (txtidfactura->isVisible())
        txtidfactura->setFocus();
}

void frmpagospendientes::recarga() {
    // The caches and firma_ are reset first, so the reloaded rows paint with freshly read sums.
    olvida_pagado();
    recarga_grid(GridEX1);
    carga_dato();
}

// Names, descriptions and amounts are read whole when the window has room for them.
void frmpagospendientes::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // Columns are widened only when they fit in the new size.
    GridEX1->ajusta_columnas_si_caben();
    GridEX2->ajusta_columnas_si_caben();
}

void frmpagospendientes::closeEvent(QCloseEvent *e) {
    // The main window's view commands are switched off only when this window still owns
    // grid_activo.
    if (grid_activo == GridEX1) {
        grid_activo = nullptr;
        if (auto *p = MDIPrincipal::instancia())
            p->habilita_ver(false);
    }
    QWidget::closeEvent(e);
}

void frmpagospendientes::cobros_Click() { cambia_modo(ModoCobros::Cobros); }

void frmpagospendientes::pagos_Click() { cambia_modo(ModoCobros::Pagos); }

void frmpagospendientes::salir_Click() {
    // Inside an MDI subwindow the subwindow is closed, so its frame goes too; otherwise the widget
    // closes itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void frmpagospendientes::cambia_modo(ModoCobros m) {
    // cambia is taken before modo_ changes; choosing the mode already shown keeps the party box.
    const bool cambia = m != modo_;
    modo_ = m;
    const bool c = m == ModoCobros::Cobros;
    cmdcobrar->setText(c ? "&Cobrar" : "&Pagar");
    lbltitulo->setText(c ? "COBROS PENDIENTES" : "PAGOS PENDIENTES");
    QPalette p = lbltitulo->palette();
    p.setColor(QPalette::Window, c ? QColor(Qt::blue) : QColor(Qt::red));
    p.setColor(QPalette::WindowText, Qt::white);
    lbltitulo->setPalette(p);
    lblcliente->setText(c ? "Cliente:" : "Proveedor");
    // a customer's code means nothing among suppliers, and the other way round
    if (cambia) {
        txtidcliente->clear();
        lblnombrecliente->clear();
    }
    if (!c && optrecibos->isChecked())
        opttodos->setChecked(true); // receipts are printed for collections only
    // The receipts option is hidden in payments mode.
    optrecibos->setVisible(c);
    // Rebinding in the new mode empties the caches through enlaza_vencimientos; carga_combos then
    // restarts the invoice-number lists from the new mode's table.
    enlaza_vencimientos(sql_vencimientos(m));
    carga_combos();
}

// ---------------------------------------------------------------- binding

void frmpagospendientes::olvida_pagado() {
    pagado_.vacia();
    nombres_.clear();
    pagado_tercero_.clear();
    // firma_ is taken when the caches are emptied, so activa compares later changes with the state
    // these caches reflect.
    firma_ = firma_cambios(conexion);
}

void frmpagospendientes::lee_pagado_cerca(int fila, qint64 idfactura, const QString &tipofactura) {
    // the rows around the one painted are the next ones asked for
    QList<qint64> ids{idfactura};
    // The window runs from 60 rows above to 200 below, within the rows read: row 100 of 1000 read
    // asks for rows 40 to 300 plus the painted invoice. A row of 0 or less asks only for its own
    // invoice, and carga drops the repeated ids.
    const int desde = std::max(1, fila - 60), hasta = std::min(GridEX1->filas_leidas(), fila + 200);
    for (int r = desde; r <= hasta && fila > 0; ++r)
        ids << entero(GridEX1->dato(r, "idfactura"));
    try {
        // A failed read leaves these invoices unread, so formatea leaves their columns empty.
        pagado_.carga(ids, tipofactura);
    } catch (const bd::ErrorBD &) {
        // the rows are painted without their state; the next painting reads again
    }
}

void frmpagospendientes::enlaza_vencimientos(const QString &sql) {
    CursorEspera reloj;
    olvida_pagado();
    GridEX1->fija_cadena_conexion(cadena_conexion);
    // The source is set before the fast rebinding; on a database error the message is shown and
    // the grid keeps what it could read.
    GridEX1->fija_origen(sql);
    try {
        // a year holds many thousand due items: the first page is shown while the rest is read
        GridEX1->reenlaza_rapido();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
    GridEX1->fija_conserva_orden(true);
    // With no due items the panel is emptied and GridEX2 shows the mode's payments instead.
    if (GridEX1->filas_leidas() == 0) {
        limpia_detalle();
        enlaza_pagos(sql_pagos_sin_vencimientos(modo_));
        return;
    }
    // Otherwise the first row becomes current and its due item is shown.
    GridEX1->mueve_primera();
    carga_dato();
}

void frmpagospendientes::enlaza_pagos(const QString &sql) {
    GridEX2->fija_cadena_conexion(cadena_conexion);
    GridEX2->fija_origen(sql);
    try {
        // A failed rebinding leaves the payments grid empty.
        GridEX2->reenlaza();
    } catch (const bd::ErrorBD &) {
        // an empty payments grid; the due item is still shown
    }
    GridEX2->fija_conserva_orden(true);
}

void frmpagospendientes::carga_combos() {
    try {
        // Method codes in the idpago column are shown through this list; without it the bare codes
        // show.
        carga_lista_columna("select * from formas_pago", conexion, GridEX1, "idpago", 1);
    } catch (const bd::ErrorBD &) {
        // the codes show as they are
    }
    // The invoice numbers fill hidden columns and a year holds many thousand invoices: they
    // are read once the first page is on screen, not before it.
    numeros_.reset();
    // The flag and the paint filter work as a pair: eventFilter sees GridEX1's first paint and
    // only then schedules carga_numeros_facturas.
    numeros_pendientes_ = true;
    GridEX1->vista_tabla()->viewport()->installEventFilter(this);
}

void frmpagospendientes::carga_numeros_facturas() {
    // The first call counts the mode's invoices, opens one forward-only read of idfactura and
    // numfactura, and sizes both grids' lists from the count. Each later call passes one slice to
    // anade_a_listas and reschedules itself while that returns true.
    if (numeros_pendientes_) {
        numeros_pendientes_ = false;
        // only the two columns the lists use, read once for both grids
        const QString tabla = modo_ == ModoCobros::Cobros ? "Emision_facturas" : "facturas";
        try {
            const qsizetype cuantas = conexion.escalar("select count(*) from " + tabla).toLongLong();
            numeros_ = std::make_unique<bd::Recordset>("select idfactura, numfactura from " + tabla, conexion,
                                                       bd::Cursor::SoloAvance);
            prepara_lista_columna(GridEX1, "idfactura", cuantas);
            prepara_lista_columna(GridEX2, "idfactura", cuantas);
        } catch (const bd::ErrorBD &) {
            numeros_.reset();   // the codes show as they are
        }
        // the rows in the next turns: a key typed meanwhile waits for no more than one step
        if (numeros_)
            QTimer::singleShot(0, this, &frmpagospendientes::carga_numeros_facturas);
        return;
    }
    if (!numeros_)
        return;
    // a slice per turn of the event loop: a key typed meanwhile does not wait for the rest
    if (anade_a_listas(*numeros_, {GridEX1, GridEX2}, "idfactura", 1, 5000))
        QTimer::singleShot(0, this, &frmpagospendientes::carga_numeros_facturas);
    else
        numeros_.reset();
}

// ---------------------------------------------------------------- row formatting

void frmpagospendientes::formatea(FormatoFila &f) {
    // A group row gets a title with its row count and the sum of its cantidad column, for example
    // "3 pagos" and the total to pay.
    if (f.es_grupo()) {
        const int col = f.columna_grupo();
        const QString comun = QString::number(f.filas_grupo()) + (f.filas_grupo() == 1 ? " pago " : " pagos ") + " Total a pagar = " +
                              moneda(Importe::desde_double(f.suma("cantidad")));
        // When grouped by party, the title adds the party's name and the total that party has
        // paid, both read once per code and cached.
        if (col >= 0 && col == GridEX1->indice_columna("codgeneral")) {
            const qint64 codigo = entero(f.valor_grupo());
            const QString nombre = nombre_tercero(codigo);
            const Importe pagado = pagado_tercero(codigo);
            f.fija_titulo(f.titulo_grupo() + " " + nombre + " " + ": " + comun + " Total pagado = " + moneda(pagado));
        } else {
            f.fija_titulo(f.titulo_grupo() + ": " + comun);
        }
        return;
    }
    // A row with an empty tipofactura is taken to belong to the current mode.
    QString tipofactura = f.valor("tipofactura").toString();
    if (tipofactura.isEmpty())
        tipofactura = tipofactura_de(modo_);
    const qint64 idfactura = entero(f.valor("idfactura"));
    // An invoice not yet read is read with its neighbours; if it is still unread, because the
    // query failed, the row is left without Pendiente and Estado.
    if (!pagado_.conocida(idfactura, tipofactura))
        lee_pagado_cerca(f.fila(), idfactura, tipofactura);
    if (!pagado_.conocida(idfactura, tipofactura))
        return;
    const Importe pagado = pagado_.pagado(idfactura, entero(f.valor("idorden")), tipofactura);
    // Pendiente is the due amount less what was paid. A due of 100,00 with 40,00 paid gives 60,00,
    // yellow and "Pendiente". With 100,00 paid it gives 0, green and "Cobrado". With nothing paid
    // the row keeps the default look and shows "Pendiente".
    const Importe pendiente = Importe::desde_variant(f.valor("cantidad")) - pagado;
    f.fija_valor("Pendiente", pendiente.texto());
    if (pendiente <= Importe()) {
        // paid in full (or more, when an invoice was saved as paid over several dues)
        f.fija_estilo("pagado");
        f.fija_valor("Estado", "Cobrado");
    } else if (!pagado.es_cero()) {
        f.fija_estilo("mediopagar");
        f.fija_valor("Estado", "Pendiente");
    } else {
        f.fija_valor("Estado", "Pendiente");
    }
}

QString frmpagospendientes::nombre_tercero(qint64 codigo) {
    auto it = nombres_.find(codigo);
    // Each code is read once; a failed read stores an empty name, which stays until olvida_pagado
    // clears nombres_.
    if (it == nombres_.end()) {
        QString nombre;
        try {
            nombre = conexion.escalar("select nombre from generales where codgeneral=?", {codigo}).toString();
        } catch (const bd::ErrorBD &) {
        }
        it = nombres_.insert(codigo, nombre);
    }
    return *it;
}

Importe frmpagospendientes::pagado_tercero(qint64 codigo) {
    auto it = pagado_tercero_.find(codigo);
    // The sum covers every payment of the party, whatever its mode or due date; a null sum,
    // meaning no payments, gives 0.
    if (it == pagado_tercero_.end()) {
        qint64 centimos = 0;
        try {
            centimos = conexion.escalar("select sum(cast(round(cantidad*100) as integer)) from pagos_pendientes "
                                        "where codgeneral=? and tipo='P'",
                                        {codigo})
                           .toLongLong();
        } catch (const bd::ErrorBD &) {
        }
        it = pagado_tercero_.insert(codigo, centimos);
    }
    return Importe::centimos(*it);
}

// ---------------------------------------------------------------- the due item shown

void frmpagospendientes::limpia_detalle() {
    // Emptying mostrado_ makes Cobrar refuse until a due item is shown again.
    mostrado_ = {};
    for (QLineEdit *e : {txtfactura, txtvencimiento, txtbase, txtiva, txttotal, txtcobrado, txtacobrar, txtcantidad, txtconcepto})
        e->clear();
    lblformapago->clear();
    cmdcobrar->setEnabled(false);
    cmdanular->setEnabled(false);
}

void frmpagospendientes::carga_dato() {
    // With no rows the panel is emptied; with rows but no current row the panel keeps what it
    // shows.
    if (GridEX1->filas_leidas() == 0 || GridEX1->fila_actual() <= 0) {
        if (GridEX1->filas_leidas() == 0)
            limpia_detalle();
        return;
    }
    const QVariant vid = GridEX1->valor("idfactura");
    const QVariant vorden = GridEX1->valor("idorden");
    // A row without invoice id or due number leaves the panel as it was.
    if (vid.isNull() || vorden.isNull() || vid.toString().isEmpty() || vorden.toString().isEmpty())
        return;
    const qint64 idfactura = entero(vid), idorden = entero(vorden);
    QString tipofactura = GridEX1->valor("tipofactura").toString();
    if (tipofactura.isEmpty())
        tipofactura = tipofactura_de(modo_);

    // Anular stays off until a payment is chosen in the rebound GridEX2.
    cmdanular->setEnabled(false);
    txtfactura->setText(GridEX1->valor("numfactura").toString());
    txtvencimiento->setText(QString::number(idorden));

    // the due item as stored: what a payment copies
    Vencimiento v;
    // The stored due item is read again rather than taken from the grid; a failed read or a
    // missing row leaves v.hay false, which disables Cobrar and clears the paid and pending boxes.
    try {
        bd::Recordset rs("select * from pagos_pendientes where idfactura=" + QString::number(idfactura) +
                             " and tipo='F' and tipofactura = " + bd::comillas(tipofactura) +
                             " and idorden=" + QString::number(idorden),
                         conexion, bd::Cursor::SoloAvance);
        if (!rs.EOF_()) {
            v.hay = true;
            v.idfactura = idfactura;
            v.idorden = idorden;
            v.tipofactura = tipofactura;
            v.numfactura = rs.texto("numfactura");
            v.nombre = rs.texto("nombre");
            v.codgeneral = entero(rs.valor("codgeneral"));
            v.idpago = entero(rs.valor("idpago"));
            v.descripcion = rs.texto("descripcion");
            v.vencimiento = rs.valor("vencimiento");
            v.cantidad = Importe::desde_variant(rs.valor("cantidad"));
        }
    } catch (const bd::ErrorBD &) {
    }
    // a payment is only ever written against the due item on show
    mostrado_ = v;
    if (v.hay) {
        try {
            // The sum is read again so the panel counts payments made since the row was painted;
            // on an error the cached sum is used.
            pagado_.recarga(idfactura, idorden, tipofactura);
        } catch (const bd::ErrorBD &) {
        }
        const Importe pagado = pagado_.pagado(idfactura, idorden, tipofactura);
        const Importe pendiente = v.cantidad - pagado;
        txtcobrado->setText(pagado.texto());
        txtacobrar->setText(pendiente.texto());
        // Cobrar is enabled only while something is still pending.
        cmdcobrar->setEnabled(pendiente > Importe());
    } else {
        txtcobrado->clear();
        txtacobrar->clear();
        cmdcobrar->setEnabled(false);
    }

    // the invoice: method, base, VAT and total of its own header
    CabeceraFactura cab;
    try {
        // The stored due item's number is used when there is one, otherwise the number shown in
        // the grid.
        cab = cabecera_factura(idfactura, tipofactura, v.hay ? v.numfactura : txtfactura->text());
    } catch (const bd::ErrorBD &) {
    }
    if (cab.hallada) {
        QString metodo;
        try {
            // The method comes from the header's idpago; a failed read shows a blank label.
            metodo = conexion.escalar("select descripcion from formas_pago where idpago = ?", {cab.idpago}).toString();
        } catch (const bd::ErrorBD &) {
        }
        lblformapago->setText(metodo);
        txtbase->setText(cab.base.texto());
        txtiva->setText(cab.iva.texto());
        txttotal->setText(cab.total.texto());
    } else {
        // never leave another invoice's figures on show
        lblformapago->clear();
        txtbase->clear();
        txtiva->clear();
        txttotal->clear();
    }

    const QString prefijo = modo_ == ModoCobros::Cobros ? "Cobro factura:" : "Pago factura:";
    // For invoice A-12, due 2 in collections the concept reads "Cobro factura:A-12 /2 ", and the
    // amount box is filled with the pending amount.
    txtconcepto->setText(prefijo + txtfactura->text() + " /" + QString::number(idorden) + " ");
    txtcantidad->setText(txtacobrar->text());
    // its payments; choosing among them enables "&Anular"
    enlaza_pagos(sql_pagos_de(idfactura, idorden, tipofactura));
}

Importe frmpagospendientes::pendiente_actual() {
    // The sum is read again from the database, and a failure throws bd::ErrorBD to the caller.
    pagado_.recarga(mostrado_.idfactura, mostrado_.idorden, mostrado_.tipofactura);
    return mostrado_.cantidad - pagado_.pagado(mostrado_.idfactura, mostrado_.idorden, mostrado_.tipofactura);
}

// ---------------------------------------------------------------- settling and cancelling

void frmpagospendientes::cmdcobrar_Click() {
    // A payment is written only against the due item in mostrado_, never against the current grid
    // row.
    if (txtfactura->text().isEmpty() || !mostrado_.hay) {
        mensajes::error(texto_sin_vencimiento, "Error", this);
        return;
    }
    if (txtconcepto->text().trimmed().isEmpty()) {
        mensajes::error("Debe escribir un concepto para el pago", "Error", this);
        return;
    }
    if (txtcantidad->text().trimmed().isEmpty()) {
        mensajes::error("Debe escribir una cantidad para el pago", "Error", this);
        return;
    }
    std::optional<Importe> cantidad = cantidad_tecleada(txtcantidad->text());
    if (!cantidad) {
        mensajes::error(texto_cantidad_mala, "Error", this);
        return;
    }
    Importe pendiente;
    try {
        // The pending amount is read again just before writing, so a payment recorded elsewhere in
        // the meantime is counted.
        pendiente = pendiente_actual();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    // A due item that is already settled is refused and the panel is reloaded to show its state.
    if (pendiente <= Importe()) {
        mensajes::error(modo_ == ModoCobros::Cobros ? "Este vencimiento ya está cobrado" : "Este vencimiento ya está pagado",
                        "Error", this);
        carga_dato();
        return;
    }
    // An amount above the debt asks whether to cap it: with 150 typed and 120 pending, Yes writes
    // 120 and No writes nothing.
    if (*cantidad > pendiente) {
        const auto r = mensajes::muestra("La cantidad que abona es superior a la deuda\n¿Desea ajustar la cantidad a pagar a la deuda?",
                                         mensajes::Icono::Informacion, "Pago Incorrecto", mensajes::Botones::SiNo, this);
        if (r != mensajes::Respuesta::Si)
            return;
        cantidad = pendiente;
        txtcantidad->setText(pendiente.texto());
    }
    try {
        // The payment row copies the due item's fields, takes tipo 'P', the chosen date and the
        // amount as a double, and stores the concept in comentario.
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, nombre, tipo, codgeneral, idpago, fecha, "
                         "cantidad, vencimiento, descripcion, tipofactura, comentario, numfactura) "
                         "values (?,?,?,'P',?,?,?,?,?,?,?,?,?)",
                         {mostrado_.idfactura, mostrado_.idorden, mostrado_.nombre, mostrado_.codgeneral, mostrado_.idpago,
                          DTfecha->date(), cantidad->a_double(), mostrado_.vencimiento, mostrado_.descripcion,
                          mostrado_.tipofactura, txtconcepto->text(), mostrado_.numfactura});
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    tras_escribir({mostrado_});
}

void frmpagospendientes::cmdanular_Click() {
    QList<qint64> ids;
    QList<Vencimiento> afectados;
    // Selected rows without idpendiente are skipped; each kept row records its due item so its sum
    // can be refreshed afterwards.
    for (int fila : GridEX2->filas_seleccionadas()) {
        const QVariant id = GridEX2->dato(fila, "idpendiente");
        if (id.isNull() || id.toString().isEmpty())
            continue;
        ids << entero(id);
        Vencimiento v;
        v.idfactura = entero(GridEX2->dato(fila, "idfactura"));
        v.idorden = entero(GridEX2->dato(fila, "idorden"));
        v.tipofactura = GridEX2->dato(fila, "tipofactura").toString();
        afectados << v;
    }
    const QString clase = modo_ == ModoCobros::Cobros ? "cobro" : "pago";
    if (ids.isEmpty()) {
        mensajes::informa("Seleccione los " + clase + "s que desea anular", "Anular", this);
        return;
    }
    // One payment gets a singular question; several get their count, for example "los 3 cobros".
    const QString pregunta = ids.size() == 1
                                 ? "¿Desea anular el " + clase + " seleccionado?"
                                 : "¿Desea anular los " + QString::number(ids.size()) + " " + clase + "s seleccionados?";
    if (!mensajes::pregunta(pregunta, "Anular", mensajes::Icono::Pregunta, this))
        return;
    try {
        // Every delete runs in one transaction and confirma is reached only when all have
        // succeeded; the tipo='P' condition keeps due items from being deleted.
        bd::Transaccion t(conexion);
        for (qint64 id : ids)
            conexion.execute("delete from pagos_pendientes where idpendiente=? and tipo='P'", {id});
        t.confirma();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    tras_escribir(afectados);
    GridEX1->setFocus();
}

void frmpagospendientes::tras_escribir(const QList<Vencimiento> &afectados) {
    // Only the affected due items are summed again; if any read fails, the whole cache is emptied
    // so that painting reads everything again.
    CursorEspera reloj;
    try {
        for (const Vencimiento &v : afectados)
            pagado_.recarga(v.idfactura, v.idorden, v.tipofactura);
    } catch (const bd::ErrorBD &) {
        pagado_.vacia();
    }
    // Party totals are dropped and firma_ is retaken, so activa does not reload because of this
    // window's own write.
    pagado_tercero_.clear();
    firma_ = firma_cambios(conexion);
    try {
        GridEX2->reenlaza();
    } catch (const bd::ErrorBD &) {
    }
    // the due items themselves did not change: painting them again shows their new state
    GridEX1->refresca();
    // The panel is reloaded, which reads the due item, its pending amount and its payments again.
    carga_dato();
}

// ---------------------------------------------------------------- search panel

void frmpagospendientes::cmdfiltrar_Click() {
    FiltroCobros f;
    // Only the number is trimmed text; codes that do not parse stay unset, so "abc" in the party
    // box means any party.
    f.numero = txtidfactura->text().trimmed();
    bool ok = false;
    if (const qint64 c = txtidcliente->text().trimmed().toLongLong(&ok); ok)
        f.codgeneral = c;
    if (const qint64 p = txtidpago->text().trimmed().toLongLong(&ok); ok)
        f.idpago = p;
    f.desde = DTdesde->date();
    f.hasta = DThasta->date();
    // The dates always apply here, because con_fechas keeps its default.
    enlaza_vencimientos(sql_filtro(modo_, f));
}

void frmpagospendientes::cmdlimpiar_Click() {
    txtidfactura->clear();
    txtidcliente->clear();
    txtidpago->clear();
    lblnombrecliente->clear();
    lbldescpago->clear();
    enlaza_vencimientos(sql_vencimientos(modo_));
}

void frmpagospendientes::cmdmes_Click() {
    const auto r = rango_mes(QDate::currentDate());
    DTdesde->setDate(r.first);
    DThasta->setDate(r.second);
}

void frmpagospendientes::cmdano_Click() {
    const auto r = rango_anyo(QDate::currentDate());
    DTdesde->setDate(r.first);
    DThasta->setDate(r.second);
}

void frmpagospendientes::txtidfactura_LostFocus() {
    const QString numero = txtidfactura->text().trimmed();
    // Leaving an empty box restores every due item of the mode.
    if (numero.isEmpty()) {
        enlaza_vencimientos(sql_vencimientos(modo_));
        return;
    }
    FiltroCobros f;
    f.numero = numero;
    // A number searches at any date, ignoring the date boxes.
    f.con_fechas = false;
    enlaza_vencimientos(sql_filtro(modo_, f));
}

void frmpagospendientes::txtidcliente_LostFocus() {
    const QString texto = txtidcliente->text().trimmed();
    if (texto.isEmpty()) {
        lblnombrecliente->clear();
        return;
    }
    bool ok = false;
    const qint64 codigo = texto.toLongLong(&ok);
    QVariant nombre;
    if (ok) {
        try {
            // The name is looked up only among parties of the mode's type, so a supplier's code is
            // rejected in collections mode.
            nombre = conexion.escalar("select nombre from generales where codgeneral=? and tipo =?",
                                      {codigo, modo_ == ModoCobros::Cobros ? "cliente" : "proveedor"});
        } catch (const bd::ErrorBD &) {
        }
    }
    // An unparsed code, a failed read or no value returned all lead here, and the box is cleared.
    if (!nombre.isValid()) {
        mensajes::muestra("El Código del Proveedor/Cliente introducido no existe", mensajes::Icono::Ninguno, {},
                          mensajes::Botones::Aceptar, this);
        txtidcliente->clear();
        lblnombrecliente->clear();
        return;
    }
    lblnombrecliente->setText(nombre.toString().toUpper());
}

void frmpagospendientes::txtidpago_LostFocus() {
    const QString texto = txtidpago->text().trimmed();
    if (texto.isEmpty()) {
        lbldescpago->clear();
        return;
    }
    bool ok = false;
    const qint64 codigo = texto.toLongLong(&ok);
    QVariant descripcion;
    if (ok) {
        try {
            descripcion = conexion.escalar("select descripcion from formas_pago where idpago=?", {codigo});
        } catch (const bd::ErrorBD &) {
        }
    }
    if (!descripcion.isValid()) {
        mensajes::error("No se ha encontrado el tipo de PAGO.", "Error", this);
        txtidpago->clear();
        lbldescpago->clear();
        // Focus returns to the box on the next turn of the event loop, after the message has
        // closed.
        QTimer::singleShot(0, txtidpago, [this] { txtidpago->setFocus(); });
        return;
    }
    lbldescpago->setText(descripcion.toString());
}

void frmpagospendientes::cmdcliente_Click() {
    // The search fills the party box, which is then checked as if focus had left it.
    busca_tercero(modo_ == ModoCobros::Cobros ? "cliente" : "proveedor", txtidcliente, MDIPrincipal::dueno(this));
    txtidcliente_LostFocus();
}

void frmpagospendientes::cmdpago_Click() {
    abre_busqueda({"select * from formas_pago", "FORMAS DE PAGO", "idpago", "Pago", "descripcion", "Descripción"},
                  txtidpago, MDIPrincipal::dueno(this));
    txtidpago_LostFocus();
}

// ---------------------------------------------------------------- listings

QString frmpagospendientes::formula_listado(OpcionListado opcion) {
    // Receipts are built from the payments selected in GridEX2; the other options use every row's
    // party code in GridEX1.
    if (opcion == OpcionListado::Recibos && modo_ == ModoCobros::Cobros) {
        QVariantList ids;
        for (int fila : GridEX2->filas_seleccionadas())
            ids << GridEX2->dato(fila, "idpendiente");
        return sentencia_recibos(ids);
    }
    QVariantList codigos;
    const int n = GridEX1->filas();
    codigos.reserve(n);
    // Grid rows are numbered from 1 to filas().
    for (int fila = 1; fila <= n; ++fila)
        codigos << GridEX1->dato(fila, "codgeneral");
    return opcion == OpcionListado::Pendientes ? sentencia_pend(codigos) : sentencia_gen(codigos);
}

void frmpagospendientes::cmdlistado_Click() {
    OpcionListado opcion = OpcionListado::Todos;
    if (optpendientes->isChecked())
        opcion = OpcionListado::Pendientes;
    else if (optrecibos->isChecked() && modo_ == ModoCobros::Cobros)
        opcion = OpcionListado::Recibos;
    const QString formula = formula_listado(opcion);
    if (formula.isEmpty()) {
        // an empty formula would list every record of the company
        mensajes::informa(opcion == OpcionListado::Recibos ? "Seleccione los cobros de los que desea imprimir el recibo"
                                                           : "No hay vencimientos que listar",
                          "Listado", this);
        return;
    }
    // The report file, selection formula and direct-print flag are set before abre_informe opens
    // the report.
    fichero_informe = ruta_empresa + plantilla_listado(opcion, modo_);
    formula_seleccion = formula;
    imprimir_directo = false;
    abre_informe();
}

// ---------------------------------------------------------------- keys

bool frmpagospendientes::eventFilter(QObject *obj, QEvent *ev) {
    // The filter removes itself at GridEX1's first paint, so it fires once, and the number loading
    // then waits until the first page is drawn.
    if (ev->type() == QEvent::Paint && obj == GridEX1->vista_tabla()->viewport()) {
        obj->removeEventFilter(this);
        if (numeros_pendientes_)
            QTimer::singleShot(0, this, &frmpagospendientes::carga_numeros_facturas);
        return false;
    }
    auto *caja = qobject_cast<QLineEdit *>(obj);
    // Entering the party, amount or concept box selects its text on the next turn of the event
    // loop, so typing replaces the old value.
    if (ev->type() == QEvent::FocusIn && (caja == txtidcliente || caja == txtcantidad || caja == txtconcepto)) {
        QTimer::singleShot(0, caja, [caja] { caja->selectAll(); });
        return false;
    }
    if (ev->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(ev);
    // cambiar: Enter moves on as Tab does
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        envia_tab(static_cast<QWidget *>(obj));
        return true;
    }
    // F2 in the party box opens the party search.
    if (caja == txtidcliente && k->key() == Qt::Key_F2) {
        cmdcliente_Click();
        return true;
    }
    if (caja != txtcantidad)
        return false;
    const QString t = k->text();
    // Only printable keys without Ctrl or Alt reach the amount filter; shortcuts and editing keys
    // pass through.
    if (t.isEmpty() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    const int tecla = t[0].unicode();
    if (tecla < 32 || tecla == 127)
        return false; // backspace, tab, escape
    // The check uses the text that will remain: "12,50" with "50" selected gives "12,", so a
    // further point or comma is refused.
    QString queda = caja->text();
    if (caja->hasSelectedText())
        queda.remove(caja->selectionStart(), caja->selectedText().size());
    const int r = filtro_cantidad(tecla, queda);
    if (r == 0)
        return true;
    // A changed key, a point turned into a comma, is inserted by hand and the original key is
    // swallowed: "12" plus a point becomes "12,".
    if (r != tecla) {
        caja->insert(QString(QChar(r)));
        return true;
    }
    return false;
}
