// Times the collections screen over a company with many due items: the grouped
// query of paid amounts, opening the screen, scrolling the dues grid page by page
// (every painted row is formatted), the same pages with one paid-amount query per
// row for comparison, recording a collection and coming back to the screen.
// Prints one "name: value unit" line per figure.
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "payments/consultas_cobros.h"
#include "payments/frmpagospendientes.h"
#include "views/rejilla.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void linea(const char *nombre, double valor, const char *unidad) {
    std::printf("%s: %.3f %s\n", nombre, valor, unidad);
    std::fflush(stdout);
}

double ms(QElapsedTimer &t) {
    const double r = t.nsecsElapsed() / 1e6;
    t.restart();
    return r;
}

// `n` due items of issued invoices (two per invoice) and n/5 of received ones, over
// 2,000 parties; a third of the due items paid in full, a third paid in two halves
// of a quarter each, a third unpaid.
void crea_empresa(const QString &programa, int n) {
    const QString ruta = programa + "Bench/2026/";
    QDir().mkpath(ruta);
    QFile::copy(programa + "mantenimiento.mdb", ruta + "brisoltgestion.mdb");
    ruta_empresa = ruta;
    cadena_conexion = cadena_empresa(ruta);
    conexion.open(cadena_conexion);
    bd::Transaccion t(conexion);
    QSqlQuery partes(conexion.db());
    partes.prepare("insert into generales (Codgeneral, Nombre, NIF, Codcuenta, tipo) values (?,?,?,0,?)");
    for (int i = 1; i <= 2000; ++i) {
        partes.addBindValue(i);
        partes.addBindValue(QString("%1 %2 SL").arg(i <= 1600 ? "CLIENTE" : "PROVEEDOR").arg(i, 4, 10, QChar('0')));
        partes.addBindValue(QString("B%1").arg(10000000 + i));
        partes.addBindValue(i <= 1600 ? "cliente" : "proveedor");
        partes.exec();
    }
    QSqlQuery q(conexion.db());
    q.prepare("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, numfactura, "
              "idpago, fecha, vencimiento, cantidad, descripcion, comentario) values (?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const QDate inicio(2026, 1, 1);
    auto fila = [&q](int idfactura, int idorden, const char *tipo, const char *tipofactura, int cod, const QString &num,
                     const QDate &fecha, const QDate &venc, double cantidad) {
        q.addBindValue(idfactura);
        q.addBindValue(idorden);
        q.addBindValue(tipo);
        q.addBindValue(tipofactura);
        q.addBindValue(cod);
        q.addBindValue(QString("CLIENTE %1 SL").arg(cod, 4, 10, QChar('0')));
        q.addBindValue(num);
        q.addBindValue(2);
        q.addBindValue(fecha.toString(Qt::ISODate));
        q.addBindValue(venc.toString(Qt::ISODate));
        q.addBindValue(cantidad);
        q.addBindValue(QString("%1º Cobro de la factura %2").arg(idorden).arg(num));
        q.addBindValue(tipo[0] == 'P' ? QVariant("Cobro factura:" + num) : QVariant());
        q.exec();
    };
    auto vencimientos = [&](int total, const char *tipofactura, int desplazamiento) {
        for (int k = 0; k < total; ++k) {
            const int idfactura = k / 2 + 1, idorden = k % 2 + 1;
            const int cod = (k / 2) % 1600 + 1 + desplazamiento;
            const QString num = QString("F-%1").arg(idfactura);
            const QDate fecha = inicio.addDays((k / 2) % 365);
            const QDate venc = fecha.addDays(30 * idorden);
            const double cantidad = 100 + (k % 97) + (k % 7) / 100.0;
            fila(idfactura, idorden, "F", tipofactura, cod, num, fecha, venc, cantidad);
            if (k % 3 == 0) {
                fila(idfactura, idorden, "P", tipofactura, cod, num, venc, venc, cantidad);
            } else if (k % 3 == 1) {
                const double cuarto = std::round(cantidad * 25) / 100.0;
                fila(idfactura, idorden, "P", tipofactura, cod, num, venc, venc, cuarto);
                fila(idfactura, idorden, "P", tipofactura, cod, num, venc, venc, cuarto);
            }
        }
    };
    vencimientos(n, "emitida", 0);
    vencimientos(n / 5, "recibida", 0);
    t.confirma();
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::max(10, QString(argv[1]).toInt()) : 600000;
    QTemporaryDir dir;
    const QString programa = dir.path() + "/";
    QFile::copy(QString(CARPETA_PROGRAMA_CONSTRUIDA) + "/mantenimiento.mdb", programa + "mantenimiento.mdb");
    ajustes::fija_carpeta_programa(programa);
    espera_ms_por_segundo = 0;

    QElapsedTimer t;
    t.start();
    crea_empresa(programa, n);
    linea("vencimientos", n, "filas");
    linea("pagos", conexion.escalar("select count(*) from pagos_pendientes where tipo='P'").toDouble(), "filas");
    linea("crear_datos", ms(t) / 1000, "s");

    // the grouped read of one window of rows around a painted one
    PagadoPorVencimiento p;
    QList<qint64> ventana;
    for (int i = 0; i < 261; ++i)
        ventana << n / 4 + i / 2;
    t.restart();
    p.carga(ventana, "emitida");
    linea("lectura_ventana_pagado", ms(t), "ms");

    t.restart();
    frmpagospendientes f;
    f.resize(1280, 800);
    f.show();
    QApplication::processEvents();
    linea("abrir_pantalla", ms(t), "ms");
    linea("filas_en_rejilla", f.GridEX1->filas(), "filas");

    int formateadas = 0;
    QObject::connect(f.GridEX1, &Rejilla::formatear_fila, [&formateadas](FormatoFila &) { ++formateadas; });
    QAbstractItemView *vista = f.GridEX1->vista_tabla();
    QScrollBar *barra = vista->verticalScrollBar();
    const int paginas = 400;
    std::vector<double> tiempos;
    tiempos.reserve(paginas);
    for (int i = 0; i < paginas; ++i) {
        barra->setValue(int(qint64(barra->maximum()) * i / (paginas - 1)));
        t.restart();
        vista->viewport()->repaint();
        tiempos.push_back(ms(t));
    }
    std::sort(tiempos.begin(), tiempos.end());
    double suma = 0;
    for (double x : tiempos)
        suma += x;
    linea("pagina_nueva_media", suma / paginas, "ms");
    linea("pagina_nueva_p95", tiempos[size_t(paginas * 0.95)], "ms");
    linea("pagina_nueva_max", tiempos.back(), "ms");
    linea("filas_formateadas_por_pagina", double(formateadas) / paginas, "filas");

    // small steps, as a wheel or the arrow keys scroll
    t.restart();
    const int pasos = 2000;
    for (int i = 0; i < pasos; ++i) {
        barra->setValue(barra->value() - 3);
        vista->viewport()->repaint();
    }
    linea("paso_rueda_medio", ms(t) / pasos, "ms");

    // the same pages asking the database once per painted row
    const int por_pagina = std::max(1, formateadas / paginas);
    QSqlQuery q(conexion.db());
    q.prepare("select sum(cantidad) as pagado from pagos_pendientes where idfactura=? and tipo='P' and idorden=? "
              "and tipofactura='emitida'");
    t.restart();
    for (int i = 0; i < paginas; ++i) {
        const int primera = int(qint64(f.GridEX1->filas() - por_pagina) * i / (paginas - 1)) + 1;
        for (int r = primera; r < primera + por_pagina; ++r) {
            q.addBindValue(f.GridEX1->dato(r, "idfactura"));
            q.addBindValue(f.GridEX1->dato(r, "idorden"));
            q.exec();
            q.next();
        }
    }
    linea("pagina_consulta_por_fila_media", ms(t) / paginas, "ms");

    // a collection: the write, the sums read again and the grid repainted
    f.GridEX1->fija_fila_actual(f.GridEX1->filas() / 2);
    f.carga_dato();
    f.txtcantidad->setText("1");
    t.restart();
    f.cmdcobrar->click();
    QApplication::processEvents();
    linea("cobrar_y_refrescar", ms(t), "ms");

    // coming back to the screen with nothing changed, and after a change elsewhere
    t.restart();
    f.activa();
    linea("activar_sin_cambios", ms(t), "ms");
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, cantidad) values (1, 2, 'P', 'emitida', 1)");
    t.restart();
    f.activa();
    QApplication::processEvents();
    linea("activar_tras_un_pago_externo", ms(t), "ms");

    t.restart();
    f.pagos->trigger();
    QApplication::processEvents();
    linea("cambiar_a_pagos", ms(t), "ms");
    f.close();
    conexion.close();
    return 0;
}
