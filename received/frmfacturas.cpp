#include "received/frmfacturas.h"
#include "lists/filtro_fechas.h"
#include "lists/libros_iva.h"
#include "app/MDIPrincipal.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "parties/frmbusqueda.h"
#include "received/frmAltaFacturas.h"
#include "facturacion/registro.h"
#include "facturacion/vencimientos.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

namespace {

const QString kTodas = QStringLiteral("select * from facturas order by fecha ASC");

MiembroLista miembro_facturas() {
    MiembroLista m;
    m.titulo_ventana = "Facturas";
    m.titulo = "GESTIÓN DE FACTURAS";
    m.sql_carga = kTodas;
    m.busqueda_inicio = "select * from facturas where ";
    m.pagina_ayuda = "facturas.html";
    m.campo_formula = "{facturas.idfactura}";
    return m;
}

} // namespace

frmfacturas::frmfacturas(QWidget *padre) : frmlista(miembro_facturas(), padre) {
    setObjectName("frmfacturas");

    // "Mostrar:" and the type selector, in the title strip after the title.
    combotipo = new QComboBox(this);
    combotipo->setObjectName("combotipo");
    combotipo->addItems({"Todas", "Recibidas", "Emitidas"});
    auto *mostrar = new QLabel("Mostrar: ", this);
    mostrar->setBuddy(combotipo);
    if (auto *pictitulo = findChild<QFrame *>("pictitulo")) {
        auto *capa = static_cast<QHBoxLayout *>(pictitulo->layout());
        mostrar->setParent(pictitulo);
        combotipo->setParent(pictitulo);
        capa->insertWidget(1, mostrar);
        capa->insertWidget(2, combotipo);
    }

    framefechas = new FiltroFechas(framebuscar);
    DTPfini = framefechas->DTPfini;
    DTPffin = framefechas->DTPffin;
    cmdmes = framefechas->cmdmes;
    cmdano = framefechas->cmdano;
    cmdfiltrarfecha = framefechas->cmdfiltrarfecha;
    static_cast<QGridLayout *>(framebuscar->layout())->addWidget(framefechas, 3, 0, 1, 4);

    connect(combotipo, &QComboBox::activated, this, &frmfacturas::combotipo_Click);
    connect(framefechas, &FiltroFechas::filtrar, this, [this] { enlaza(sentencia_fechas()); });
    // Both "Limpiar" buttons bring every invoice back: the selector says so too.
    for (QPushButton *limpiar : {cmdlimpiar, cmdlimpiar2})
        connect(limpiar, &QPushButton::clicked, this, [this] { combotipo->setCurrentIndex(0); });

    // F2 anywhere in the window searches the party or VAT type chosen in the search panel.
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
        const int c = cmbcolumna->currentData().toInt();
        if (cmbcolumna->currentIndex() > 0 && c >= 0)
            busca_f2(c);
    });

    GridEx->define_estilo("Rojo", {QColor(), QColor(Qt::red), false});
    GridEx->define_estilo("Azul", {QColor(), QColor(Qt::blue), false});
    // Annulled invoices stay in the list, struck through, as in the issued list.
    GridEx->define_estilo("Anulada", {QColor(), QColor(Qt::darkGray), false, true});
    connect(GridEx, &Rejilla::formatear_fila, this, [](FormatoFila &fila) {
        if (fila.es_grupo())
            return;
        if (fila.valor("anulada").toInt() != 0)
            fila.fija_estilo("Anulada");
        else
            fila.fija_estilo(fila.valor("Tipo").toString() == "recibida" ? "Rojo" : "Azul");
    });

    inicia();
    combotipo->setCurrentIndex(0);
    dtfecha->setDate(QDate::currentDate());
    cmdano_Click();
    carga_listas();
}

void frmfacturas::disena_columnas() {
    auto col = [this](const QString &campo, const QString &titulo, int ancho) -> ColumnaRejilla & {
        ColumnaRejilla &c = GridEx->agrega_columna(campo, titulo, campo);
        c.fija_ancho(ancho);
        return c;
    };
    auto importe = [&](const QString &campo, const QString &titulo) {
        ColumnaRejilla &c = col(campo, titulo, 110);
        c.fija_tipo_orden(TipoOrden::Numerico);
        c.fija_formato(Formato::Moneda);
        c.fija_alineacion(Qt::AlignRight | Qt::AlignVCenter);
    };
    col("Idfactura", "Idfactura", 60).fija_tipo_orden(TipoOrden::Numerico);
    col("Numfactura", "Num. Factura", 120);
    col("Codgeneral", "Proveedor/Cliente", 260).fija_tipo_orden(TipoOrden::Numerico);
    ColumnaRejilla &f = col("Fecha", "Fecha", 90);
    f.fija_tipo_orden(TipoOrden::Fecha);
    f.fija_tipo_edicion(TipoEdicion::Calendario);
    f.fija_formato(Formato::Fecha);
    col("Tipo", "Tipo", 80);
    importe("Baseimp", "Base Imponible");
    col("Idtipoiva", "Tipo de IVA", 170).fija_tipo_orden(TipoOrden::Numerico);
    importe("IVA", "IVA");
    importe("Total", "Total");
    col("Asiento", "Asiento asociado", 60).fija_tipo_orden(TipoOrden::Numerico);
    col("cuenta", "cuenta", 60).fija_tipo_orden(TipoOrden::Numerico);
    for (const char *oculta : {"Idfactura", "Asiento", "cuenta"})
        GridEx->columna(oculta).fija_visible(false);
}

void carga_nombres_facturas(Rejilla *g, QWidget *padre) {
    try {
        carga_lista_columna("select * from TipoIva", conexion, g, "Idtipoiva", 1);
        // code and name only: a year may hold many thousand parties
        carga_lista_columna("select Codgeneral, Nombre from Generales", conexion, g, "Codgeneral", 1);
        g->refresca();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", padre);
    }
}

void frmfacturas::carga_listas() { carga_nombres_facturas(GridEx, this); }

void frmfacturas::recarga() {
    carga_listas();
    frmlista::recarga();
}

void frmfacturas::activa() {
    frmlista::activa();
    // the list is read again only when something was written since it was read
    if (datos_cambiados())
        recarga();
}

// ---------------------------------------------------------------- statements and filters

QString frmfacturas::sentencia_tipo() const {
    switch (combotipo->currentIndex()) {
    case 1: return "select * from facturas where tipo = 'recibida' order by fecha ASC";
    case 2: return "select * from facturas where tipo = 'emitida' order by fecha ASC";
    default: return kTodas;
    }
}

QString frmfacturas::sentencia_fechas() const {
    QString inicio = "select * from facturas where fecha between #";
    if (combotipo->currentIndex() == 1)
        inicio = "select * from facturas where tipo = 'recibida' and fecha between #";
    else if (combotipo->currentIndex() == 2)
        inicio = "select * from facturas where tipo = 'emitida' and fecha between #";
    return inicio + DTPfini->date().toString("MM-dd-yyyy") + "# and #" + DTPffin->date().toString("MM-dd-yyyy") +
           "# order by fecha ASC, idfactura ASC";
}

// The quick filter looks in the invoice number and in the party's name. The names are
// matched once per party, not once per invoice: a join would look the party up for every
// invoice of the year.
QString frmfacturas::sentencia_filtro(const QString &texto) const {
    const QString patron = "'" + (al_principio_ ? QString() : QString("%")) + bd::escapa_like(texto) + "%' escape '\\'";
    return "select f.* from facturas as f where f.[Numfactura] like " + patron +
           " OR f.Codgeneral in (select Codgeneral from generales where [Nombre] like " + patron + ")";
}

void frmfacturas::combotipo_Click() {
    enlaza(sentencia_tipo());
    // the chosen type stays in force: the quick filter is emptied, not applied
    txtfiltro->clear();
}

void frmfacturas::fija_hoy(const QDate &dia) { framefechas->fija_hoy(dia); }

void frmfacturas::cmdmes_Click() { framefechas->mes(); }

void frmfacturas::cmdano_Click() { framefechas->ano(); }

void frmfacturas::cmdfiltrarfecha_Click() { framefechas->comprueba_y_filtra(); }

void frmfacturas::busca_f2(int columna) {
    if (busca_codigo_de_columna(GridEx->columna(columna).clave(), txtbusca, MDIPrincipal::dueno(this)))
        txtbusca->setStyleSheet({});
}

// ---------------------------------------------------------------- editor

QList<QPair<QString, QString>> frmfacturas::menu_nuevo() const {
    return {{"facemitida", "Factura Emitida"}, {"facrecibida", "Factura Recibida"}};
}

void frmfacturas::nueva_recibida() {
    tipo_factura = "recibida";
    modo_edicion = "AÑADIR";
    frmAltaFacturas f(MDIPrincipal::dueno(this));
    f.exec();
}

void frmfacturas::abre_editor(bool nuevo) {
    if (nuevo) {
        nueva_recibida();
        return;
    }
    const QString tipo = GridEx->valor("Tipo").toString();
    // An issued invoice with lines belongs to its own editor; one booked here in the
    // emitted mode opens here again, in that mode.
    if (tipo == "emitida" && de_emision(GridEx->valor("Idfactura").toLongLong())) {
        mensajes::informa("Edite esta factura desde la pantalla de emisión de facturas", "Atención", this);
        return;
    }
    tipo_factura = tipo;
    frmAltaFacturas f(MDIPrincipal::dueno(this));
    f.exec();
}

bool frmfacturas::de_emision(qint64 id) const {
    return conexion.escalar("select idfactura from emision_facturas where idfactura1=? or idfactura2=?", {id, id})
        .isValid();
}

// ---------------------------------------------------------------- deleting

void frmfacturas::antes_de_borrar(bool &cancelar) {
    // The invoices go here, each with its due items; the grid deletes nothing itself.
    cancelar = true;
    QList<int> filas = GridEx->filas_seleccionadas();
    if (filas.isEmpty() && GridEx->fila_actual() > 0)
        filas << GridEx->fila_actual();
    QList<std::pair<qint64, QString>> ids;
    QStringList registradas, pagadas, emitidas;
    try {
        for (int fila : filas) {
            const QVariant id = GridEx->dato(fila, "Idfactura");
            if (id.isNull())
                continue;
            const QString tipo = GridEx->dato(fila, "Tipo").toString() == "emitida" ? "emitida" : "recibida";
            ids << std::pair{id.toLongLong(), tipo};
            const QString numero = GridEx->dato(fila, "Numfactura").toString();
            const bool de_la_emision = tipo == "emitida" && de_emision(id.toLongLong());
            if (tipo == "emitida" && !de_la_emision &&
                facturacion::registrada(conexion, numero, GridEx->dato(fila, "Fecha").toDate()))
                registradas << numero;
            else if (facturacion::hay_pagos(conexion, id.toLongLong(), tipo))
                pagadas << numero;
            else if (de_la_emision)
                emitidas << numero;
        }
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
        return;
    }
    if (ids.isEmpty())
        return;
    // With several rows, the message names the invoices that stop the deletion.
    auto rechaza = [&](QString texto, const QStringList &numeros) {
        if (ids.size() > 1)
            texto += ":\n" + numeros.join("\n");
        mensajes::informa(texto, "Atención", this);
    };
    // A recorded invoice stays: it is annulled or rectified from its editor.
    if (!registradas.isEmpty()) {
        rechaza(facturacion::texto_registrada_no_se_borra(), registradas);
        return;
    }
    if (!pagadas.isEmpty()) {
        rechaza("No se puede borrar la factura porque ya se ha pagado/cobrado uno o varios de los vencimientos", pagadas);
        return;
    }
    if (!emitidas.isEmpty()) {
        rechaza("Borre esta factura desde la pantalla de Emisión de Facturas", emitidas);
        return;
    }
    if (!mensajes::pregunta("¿Está seguro de borrar el elemento seleccionado?", "AVISO", mensajes::Icono::Informacion,
                            this))
        return;
    borra_facturas(ids);
    GridEx->limpia_seleccion();
    // The grid's own Delete key comes here too: the list is read again once it is done.
    QTimer::singleShot(0, this, [this] { frmlista::recarga(); });
}

void frmfacturas::borra_facturas(const QList<std::pair<qint64, QString>> &ids) {
    try {
        bd::Transaccion t(conexion);
        for (const auto &[id, tipo] : ids) {
            facturacion::borra_vencimientos(conexion, id, tipo);
            conexion.execute("delete from facturas where Idfactura = ? and Tipo = ?", {id, tipo});
        }
        t.confirma();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
}

// ---------------------------------------------------------------- reports

QList<QPair<QString, QString>> frmfacturas::menu_preliminar() const {
    return {{"listafac", "Lista Facturas"},
            {"librosoportado", "Libro de IVA Soportado"},
            {"librorepercutido", "Libro de IVA Repercutido"},
            {"I347", "Modelo 347"},
            {"resumeniva", "Resumen trimestral de IVA"}};
}

void frmfacturas::imprimir() {
    if (GridEx->filas() == 0)
        return;
    // every row of the list, and no row left selected afterwards
    GridEx->selecciona_todo();
    const QString formula = sentencia_seleccion();
    GridEx->invierte_seleccion();
    pide_informe("facturasiva.rpt", formula, true);
}

void frmfacturas::libro(const QString &fichero, const QString &tipo) {
    if (GridEx->filas() == 0)
        return;
    QString formula = sentencia_seleccion();
    if (!formula.isEmpty() && !tipo.isEmpty())
        formula += " and ({facturas.Tipo}= '" + tipo + "') ";
    pide_informe(fichero, formula, false);
}

std::optional<fiscal::Periodo> frmfacturas::filtro_fechas() const {
    // in force when the list shows what "Filtrar" chose with the dates shown now
    if (GridEx->origen() != sentencia_fechas())
        return std::nullopt;
    return fiscal::Periodo{DTPfini->date(), DTPffin->date()};
}

bool frmfacturas::accion(const QString &clave) {
    if (clave == "facrecibida") {
        nueva_recibida();
    } else if (clave == "facemitida") {
        tipo_factura = "emitida";
        mensajes::muestra("Vaya a 'Emisión de facturas' para dar de alta este tipo de facturas",
                          mensajes::Icono::Ninguno, {}, mensajes::Botones::Aceptar, this);
    } else if (clave == "listafac") {
        libro("facturasiva.rpt", {});
    } else if (clave == "librosoportado") {
        libros_iva::libro(fiscal::Libro::Soportado, filtro_fechas(), this);
    } else if (clave == "librorepercutido") {
        libros_iva::libro(fiscal::Libro::Repercutido, filtro_fechas(), this);
    } else if (clave == "I347") {
        libros_iva::modelo347(this);
    } else if (clave == "resumeniva") {
        libros_iva::resumen_trimestral(this);
    } else if (clave == "cualquier" || clave == "principio") {
        // where the quick filter looks for the text: anywhere, or at the start
        al_principio_ = clave == "principio";
        if (!txtfiltro->text().isEmpty())
            enlaza(sentencia_filtro(txtfiltro->text()));
    } else {
        return false;
    }
    return true;
}
