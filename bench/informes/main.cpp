// Times the report engine over a company with many invoices: filling the VAT book
// from the database, laying out its pages, writing the PDF and drawing one page
// of the preview. Prints one "name: value" line per figure.
//   bench_informes [invoices]                     a company made here
//   bench_informes --empresa PROGRAMA [rpt...]    the open company of a program folder
//       (bench/escala's large one), each phase also in processor time of the thread, and
//       the report viewer opened until its first page is painted
#include "app/arranque.h"
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "views/frmimpresion.h"
#include "views/informe.h"
#include "views/informe_datos.h"
#include "views/informe_documento.h"
#include "views/informe_maqueta.h"
#include "views/informe_plantilla.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Flushes after every figure, so a run that stops midway has already shown each figure measured
// before it; with an empty unit the line simply ends in a space.
void linea(const char *nombre, double valor, const char *unidad) {
    std::printf("%s: %.2f %s\n", nombre, valor, unidad);
    std::fflush(stdout);
}

// Returns the seconds since the timer last started and restarts it, so consecutive calls time
// consecutive phases with no gap between them: at 1.5 s it returns 1.5 and the next call counts
// from zero.
double segundos(QElapsedTimer &t) {
    const double s = t.nsecsElapsed() / 1e9;
    t.restart();
    return s;
}

// A company folder with `n` issued invoices and n/5 received ones over 1,000 parties.
void crea_empresa(const QString &programa, int n) {
    // The company-year folder is NAME/YEAR under the program folder; the empty maintenance
    // database is copied in as the company's database, and every template goes beside it, so
    // report paths can later be built from ruta_empresa.
    const QString ruta = programa + "Bench/2026/";
    QDir().mkpath(ruta);
    QFile::copy(programa + "mantenimiento.mdb", ruta + "brisoltgestion.mdb");
    for (const QString &f : QDir(programa).entryList({"*.rpt"}, QDir::Files))
        QFile::copy(programa + f, ruta + f);
    // These globals are set before opening because the report engine reads ruta_empresa and the
    // global connection, not anything passed to it.
    ruta_empresa = ruta;
    cadena_conexion = cadena_empresa(ruta);
    conexion.open(cadena_conexion);
    // All the inserts below share this one transaction, confirmed only at the end of the function.
    bd::Transaccion t(conexion);
    conexion.execute("insert into empresas (nombre, direccion, cp, Poblacion, Provincia, cif, Telefono) "
                     "values ('Distribuciones Benchmark SL', 'Calle Mayor 1', '28001', 'Madrid', 'Madrid', "
                     "'B12345678', '910000000')");
    QSqlQuery partes(conexion.db());
    partes.prepare("insert into generales (Codgeneral, Nombre, NIF, Direccion, CP, Poblacion, Provincia, Codcuenta, tipo) "
                   "values (?,?,?,?,?,?,?,0,?)");
    // Codes 1 to 800 are customers and 801 to 1000 suppliers; the invoice loop draws its parties
    // from these same two ranges, so changing the split means changing both.
    for (int i = 1; i <= 1000; ++i) {
        partes.addBindValue(i);
        partes.addBindValue(QString("%1 %2 SL").arg(i <= 800 ? "CLIENTE" : "PROVEEDOR").arg(i, 4, 10, QChar('0')));
        partes.addBindValue(QString("B%1").arg(10000000 + i));
        partes.addBindValue(QString("Calle Comercio %1").arg(i));
        partes.addBindValue("28001");
        partes.addBindValue("Madrid");
        partes.addBindValue("Madrid");
        partes.addBindValue(i <= 800 ? "cliente" : "proveedor");
        partes.exec();
    }
    QSqlQuery q(conexion.db());
    q.prepare("insert into facturas (Idfactura, Numfactura, Codgeneral, Fecha, Tipo, Baseimp, Idtipoiva, IVA, Total, "
              "retencion, idpago, Asiento, cuenta) values (?,?,?,?,?,?,?,?,?,?,1,1,0)");
    QRandomGenerator azar(2026);
    // The first of each pair is bound as Idtipoiva for an issued invoice (plus 3 for a received
    // one); the second is the percentage used for the VAT amount.
    const int tipos[3][2] = {{3, 21}, {2, 10}, {1, 4}};
    const int recibidas = n / 5;
    for (int i = 1; i <= n + recibidas; ++i) {
        const bool emitida = i <= n;
        const auto &tipo = tipos[azar.bounded(3)];
        // Amounts stay in integer cents until they are bound, so base plus VAT minus withholding
        // adds up exactly; the base runs from 10.00 to 5009.99.
        const qint64 base = 1000 + azar.bounded(500000);  // cents
        // Rounds half up to the cent: a base of 12345 cents at 21% gives (259245 + 50) / 100 =
        // 2592, that is 25.92.
        const qint64 iva = (base * tipo[1] + 50) / 100;
        // About one issued invoice in ten carries a 15% withholding, and received ones never do.
        // Because of the &&, received invoices draw no number here, so the later draws depend on
        // this order.
        const qint64 ret = emitida && azar.bounded(10) == 0 ? (base * 15 + 50) / 100 : 0;
        q.addBindValue(i);
        q.addBindValue(QString("%1-%2").arg(emitida ? "F" : "R").arg(i, 6, 10, QChar('0')));
        q.addBindValue(emitida ? 1 + azar.bounded(800) : 801 + azar.bounded(200));
        // Dates spread evenly over the year by index. With 100000 issued and 20000 received, i *
        // 365 / 120001 runs from day 0 to day 364, because i never reaches the divisor. Every date
        // therefore stays within 2026, in the same order as the numbers.
        q.addBindValue(QDate(2026, 1, 1).addDays(qint64(i) * 365 / (n + recibidas + 1)).toString("yyyy-MM-dd"));
        q.addBindValue(emitida ? "emitida" : "recibida");
        q.addBindValue(base / 100.0);
        q.addBindValue(emitida ? tipo[0] : tipo[0] + 3);
        q.addBindValue(iva / 100.0);
        q.addBindValue((base + iva - ret) / 100.0);
        // With no withholding, a null is written rather than zero.
        q.addBindValue(ret ? QVariant(ret / 100.0) : QVariant());
        q.exec();
    }
    t.confirma();
}

// Processor time of this thread: the machine may be busy, the wall clock then measures waiting.
double cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Each template over an existing company: data, layout, PDF and one preview page, wall and
// processor time of each.
int mide_empresa(const QString &programa, QStringList plantillas) {
    // File names are appended directly to the program folder, so it must end in '/'.
    ajustes::fija_carpeta_programa(programa.endsWith('/') ? programa : programa + "/");
    {
        // The index connection lives only in this block; when abre_empresa_abierta gives back
        // nothing, the run ends with 1.
        bd::Conexion indice;
        indice.open(cadena_indice());
        if (abre_empresa_abierta(indice).isEmpty())
            return 1;
    }
    if (plantillas.isEmpty())
        plantillas << "ivarepercutido.rpt";
    // The PDFs go to a temporary folder, which is deleted when the function returns unless
    // DEJA_PDF is set.
    QTemporaryDir salida;
    // DEJA_PDF=1 keeps the files, to be looked at, and says where
    if (!qEnvironmentVariableIsEmpty("DEJA_PDF")) {
        salida.setAutoRemove(false);
        std::fprintf(stderr, "%s\n", qPrintable(salida.path()));
    }
    try {
        for (const QString &rpt : plantillas) {
            const QByteArray nombre = QFileInfo(rpt).completeBaseName().toUtf8();
            QElapsedTimer t;
            double cpu = cpu_s();
            t.start();
            // Prints the wall time and thread processor time of the phase just ended, then resets
            // the processor baseline after printing, so the printing is not charged to the next
            // phase's processor time.
            auto fase = [&](const char *que) {
                const double c = cpu_s();
                linea((nombre + "_" + que + "_s").constData(), segundos(t), "s");
                linea((nombre + "_" + que + "_cpu_s").constData(), c - cpu, "s");
                cpu = cpu_s();
            };
            informes::Peticion p;
            p.fichero = ruta_empresa + rpt;
            const informes::Plantilla plantilla = informes::Plantilla::lee(p.fichero);
            const QByteArray marcado = informes::rellena_pagina(plantilla, p);
            fase("datos");
            auto doc = informes::maqueta(marcado, plantilla);
            fase("maqueta");
            linea((nombre + "_paginas").constData(), doc->num_paginas(), "");
            const QString pdf = salida.filePath(nombre + ".pdf");
            doc->exporta_pdf(pdf);
            fase("pdf");
            linea((nombre + "_pdf_mb").constData(), QFile(pdf).size() / 1048576.0, "MB");
            // The document is freed, and both clocks restart afterwards, so neither the freeing
            // nor the previous phases count toward the viewer figure.
            doc.reset();
            t.restart();
            cpu = cpu_s();
            // the viewer as a screen opens it: data, layout and the first page painted
            if (frmimpresion *visor = abre_informe(p)) {
                visor->findChild<QWidget *>("vista")->repaint();
                fase("visor");
                visor->close();
                // Lets the close be handled before the next template is measured.
                QApplication::processEvents();
            }
        }
    } catch (const informes::ErrorInforme &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    conexion.close();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // After the folder, every remaining argument is taken as a template name.
    if (argc > 2 && QString(argv[1]) == "--empresa")
        return mide_empresa(QString::fromLocal8Bit(argv[2]), QApplication::arguments().mid(3));
    // A non-numeric argument converts to 0 invoices, not the default.
    const int n = argc > 1 ? QString(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    const QString programa = dir.path() + "/";
    // The built program's databases and templates are copied to a temporary folder, so the
    // benchmark never writes into the build's own folder.
    for (const QString &f : QDir(CARPETA_PROGRAMA_CONSTRUIDA).entryList({"*.mdb", "*.rpt"}, QDir::Files))
        QFile::copy(QString(CARPETA_PROGRAMA_CONSTRUIDA) + "/" + f, programa + f);
    ajustes::fija_carpeta_programa(programa);

    QElapsedTimer t;
    t.start();
    crea_empresa(programa, n);
    linea("facturas_emitidas", n, "");
    linea("fixture_s", segundos(t), "s");

    try {
        informes::Peticion p;
        p.fichero = ruta_empresa + "ivarepercutido.rpt";
        const informes::Plantilla plantilla = informes::Plantilla::lee(p.fichero);
        const QByteArray marcado = informes::rellena_pagina(plantilla, p);
        linea("libro_datos_s", segundos(t), "s");
        linea("libro_marcado_mb", marcado.size() / 1048576.0, "MB");
        auto doc = informes::maqueta(marcado, plantilla);
        linea("libro_maqueta_s", segundos(t), "s");
        linea("libro_paginas", doc->num_paginas(), "");
        const QString pdf = programa + "libro.pdf";
        doc->exporta_pdf(pdf);
        linea("libro_pdf_s", segundos(t), "s");
        linea("libro_pdf_mb", QFile(pdf).size() / 1048576.0, "MB");
        // The scale turns report units into 96-dpi pixels; the middle page is drawn, to time one
        // preview page away from either end.
        QImage img(1100, 800, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter pa(&img);
            pa.scale(96.0 / informes::kUnidadesPorPulgada, 96.0 / informes::kUnidadesPorPulgada);
            doc->dibuja(pa, doc->num_paginas() / 2);
        }
        linea("vista_una_pagina_ms", segundos(t) * 1000, "ms");
        doc.reset();
        // The timer restarts so the freeing above is not counted in the next figure.
        t.restart();

        p.fichero = ruta_empresa + "ivarepercutido.rpt";
        // The whole path through informes::genera, timed as one figure, for comparison with the
        // sum of the separate phases.
        informes::genera(p);
        linea("libro_completo_s", segundos(t), "s");
        p.fichero = ruta_empresa + "facturas347.rpt";
        // This template is optional, so its figure only appears when the company folder has it.
        if (QFile::exists(p.fichero)) {
            informes::genera(p);
            linea("modelo347_s", segundos(t), "s");
        }
    } catch (const informes::ErrorInforme &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    // The connection is a global, so it is closed here while Qt is still running.
    conexion.close();
    // the most memory the process held at any moment
    QFile estado("/proc/self/status");
    // VmHWM is given in kB; dividing by 1024 gives MB, so 524288 kB prints as 512.00 MB.
    if (estado.open(QIODevice::ReadOnly))
        for (const QByteArray &l : estado.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                linea("memoria_maxima_mb", l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0, "MB");
    return 0;
}
