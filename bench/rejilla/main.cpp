// Times the data grid on 100,000 due items: bind, first paint, sorts, grouping,
// a full scroll, and a full scroll whose row formatting asks the database per row
// (as the collections screen does). Prints one "name value" line per figure.
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "data/esquema.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTreeView>
#include <algorithm>
#include <ctime>

namespace {

QTextStream salida(stdout);

// Processor time of this process: on a shared machine it says more than the wall clock.
double cpu_ms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double cpu_ultima = 0;   // processor time of the last operation measured

// One figure: wall time, and the processor time when given.
void cifra(const QString &nombre, double valor, const QString &unidad = "ms", double cpu = -1) {
    salida << nombre << " " << QString::number(valor, 'f', 1) << " " << unidad;
    if (cpu >= 0)
        salida << " (cpu " << QString::number(cpu, 'f', 1) << " ms)";
    salida << "\n";
    salida.flush();
}

void genera(int n) {
    bd::Transaccion t(conexion);
    for (int i = 1; i <= 300; ++i)
        conexion.execute("insert into generales (Codgeneral, Nombre, tipo) values (?,?,?)",
                         {i, QString("Cliente %1 S.L.").arg(i, 3, 10, QChar('0')), "cliente"});
    conexion.execute("delete from formas_pago");
    for (int i = 1; i <= 6; ++i)
        conexion.execute("insert into formas_pago (Idpago, descripcion, vencimiento1) values (?,?,?)",
                         {i, QString("Forma %1").arg(i), 30 * i});
    const QDate inicio(2026, 1, 1);
    for (int i = 0; i < n; ++i) {
        const int factura = i / 2 + 1, orden = i % 2 + 1, cliente = (i * 7919) % 300 + 1;
        const double cantidad = double((i * 104729) % 500000) / 100.0 + 1;
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, "
                         "numfactura, idpago, fecha, vencimiento, cantidad, descripcion) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                         {factura, orden, "F", "emitida", cliente, QString("Cliente %1 S.L.").arg(cliente, 3, 10, QChar('0')),
                          QString("F-%1").arg(factura), cliente % 6 + 1, inicio.addDays(factura % 365),
                          inicio.addDays(factura % 365 + 30 * orden), cantidad, QString("Vencimiento %1").arg(orden)});
        if (i % 2 == 0)
            conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, cantidad, fecha) "
                             "values (?,?,?,?,?,?,?)",
                             {factura, orden, "P", "emitida", cliente, cantidad / 2, inicio});
    }
    t.confirma();
}

void disena(Rejilla &g) {
    g.agrega_columna("numfactura", "Nº Factura", "numfactura");
    g.agrega_columna("nombre", "Nombre", "nombre").fija_ancho(180);
    g.agrega_columna("fecha", "Fecha", "fecha");
    g.agrega_columna("idpago", "Forma de pago", "idpago");
    g.agrega_columna("descripcion", "Descripción", "descripcion").fija_ancho(150);
    g.agrega_columna("cantidad", "cantidad", "cantidad");
    g.agrega_columna("vencimiento", "vencimiento", "vencimiento");
    g.agrega_columna("Pendiente", "Pendiente");
    g.agrega_columna("Estado", "Estado");
    for (const char *oculta : {"idpendiente", "idfactura", "idorden", "tipo", "codgeneral", "comentario", "tipofactura"})
        g.agrega_columna(oculta, oculta, oculta).fija_visible(false);
    g.define_estilo("pagado", {QColor(128, 255, 128), {}, false});
    g.define_estilo("mediopagar", {QColor(Qt::yellow), {}, false});
    g.fija_multiseleccion(true);
    g.fija_caja_agrupar(true);
    g.fija_cadena_conexion(cadena_conexion);
    g.fija_origen("SELECT * from pagos_pendientes where tipo='F' and tipofactura = 'emitida' order by idfactura,idorden");
}

double mide(const std::function<void()> &f) {
    const double cpu = cpu_ms();
    QElapsedTimer t;
    t.start();
    f();
    cpu_ultima = cpu_ms() - cpu;
    return t.nsecsElapsed() / 1e6;
}

// A measured operation: wall and processor time.
void mide_cifra(const QString &nombre, const std::function<void()> &f) {
    const double ms = mide(f);
    cifra(nombre, ms, "ms", cpu_ultima);
}

// Scrolls from the top to the bottom a page at a time, painting every page.
// Returns the total time and writes the slowest page.
int paginas_recorridas = 0;

double recorre(Rejilla &g, double *peor) {
    auto *vista = qobject_cast<QTreeView *>(g.vista_tabla());
    QScrollBar *barra = vista->verticalScrollBar();
    barra->setValue(0);
    const double cpu = cpu_ms();
    QElapsedTimer total;
    total.start();
    *peor = 0;
    const int paso = std::max(1, barra->pageStep());
    paginas_recorridas = 0;
    for (int v = 0;; v += paso) {
        ++paginas_recorridas;
        QElapsedTimer pagina;
        pagina.start();
        barra->setValue(std::min(v, barra->maximum()));
        vista->viewport()->repaint();
        *peor = std::max(*peor, pagina.nsecsElapsed() / 1e6);
        if (v >= barra->maximum())
            break;
    }
    cpu_ultima = cpu_ms() - cpu;
    return total.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int n = argc > 1 ? QString(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    ajustes::fija_carpeta_programa(dir.path());
    const QString fichero = dir.path() + "/brisoltgestion.mdb";
    esquema::crea(fichero, esquema::Tipo::Empresa);
    cadena_conexion = bd::cadena_para(fichero);
    conexion.open(cadena_conexion);
    mide_cifra("generar_filas", [&] { genera(n); });

    Rejilla g;
    disena(g);
    g.resize(1200, 800);
    mide_cifra("enlazar_" + QString::number(n) + "_filas", [&] { g.reenlaza(); });
    mide_cifra("lista_valores_idpago", [&] { carga_lista_columna("select * from formas_pago", conexion, &g, "idpago"); });
    mide_cifra("primera_pintura", [&] {
        g.show();
        QApplication::processEvents();
        g.repaint();
    });
    mide_cifra("ordenar_texto_nombre", [&] { ordena_columna(&g, 1); });
    mide_cifra("ordenar_texto_nombre_descendente", [&] { ordena_columna(&g, 1); });
    mide_cifra("ordenar_numero_cantidad", [&] { ordena_columna(&g, 5); });
    mide_cifra("ordenar_fecha_vencimiento", [&] { ordena_columna(&g, 6); });
    mide_cifra("seleccionar_todo", [&] { g.selecciona_todo(); });
    mide_cifra("invertir_seleccion", [&] { g.invierte_seleccion(); });
    g.limpia_seleccion();
    double peor = 0;
    const double recorrido = recorre(g, &peor);
    cifra("recorrido_completo", recorrido, "ms", cpu_ultima);
    cifra("recorrido_paginas", paginas_recorridas, "paginas");
    cifra("recorrido_media_por_pagina", recorrido / paginas_recorridas, "ms", cpu_ultima / paginas_recorridas);
    cifra("recorrido_pagina_mas_lenta", peor);
    mide_cifra("agrupar_por_cliente_300_grupos", [&] {
        g.fija_grupos({{g.indice_columna("codgeneral"), Orden::Ascendente}});
        g.repaint();
    });
    mide_cifra("agrupar_por_cliente_y_forma_pago", [&] {
        g.fija_grupos({{g.indice_columna("codgeneral"), Orden::Ascendente}, {3, Orden::Ascendente}});
        g.repaint();
    });
    const double agrupado = recorre(g, &peor);
    cifra("recorrido_agrupado", agrupado, "ms", cpu_ultima);
    cifra("recorrido_agrupado_media_por_pagina", agrupado / paginas_recorridas, "ms", cpu_ultima / paginas_recorridas);
    mide_cifra("desagrupar", [&] {
        g.limpia_grupos();
        g.repaint();
    });

    // Row formatting that asks the database per painted row, as the collections screen does.
    long consultas = 0;
    QObject::connect(&g, &Rejilla::formatear_fila, &g, [&](FormatoFila &f) {
        if (f.es_grupo())
            return;
        ++consultas;
        const QVariant pagado = conexion.escalar(
            "select sum(cantidad) as pagado from pagos_pendientes where idfactura=" + f.valor("idfactura").toString() +
            " and tipo='P' and idorden=" + f.valor("idorden").toString() + " and tipofactura='emitida'");
        const double p = pagado.isNull() ? 0 : pagado.toDouble();
        const double pendiente = f.valor("cantidad").toDouble() - p;
        f.fija_valor("Pendiente", pendiente);
        f.fija_valor("Estado", std::abs(pendiente) < 0.005 ? "Cobrado" : "Pendiente");
        if (std::abs(pendiente) < 0.005)
            f.fija_estilo("pagado");
        else if (p != 0)
            f.fija_estilo("mediopagar");
    });
    g.refresca();
    mide_cifra("primera_pintura_con_formato_bd", [&] { g.repaint(); });
    consultas = 0;
    const double con_bd = recorre(g, &peor);
    cifra("recorrido_completo_con_formato_bd", con_bd, "ms", cpu_ultima);
    cifra("recorrido_con_formato_bd_media_por_pagina", con_bd / paginas_recorridas, "ms", cpu_ultima / paginas_recorridas);
    cifra("recorrido_con_formato_bd_pagina_mas_lenta", peor);
    cifra("consultas_de_formato_en_recorrido", consultas, "consultas");
    const double de_nuevo = recorre(g, &peor);
    cifra("recorrido_de_nuevo_con_formato_ya_hecho", de_nuevo, "ms", cpu_ultima);
    cifra("recorrido_de_nuevo_media_por_pagina", de_nuevo / paginas_recorridas, "ms", cpu_ultima / paginas_recorridas);
    conexion.close();
    return 0;
}
