// The large reports of a company already written (bench/generador): each one filled with
// its data and then laid out and written to PDF, timed apart, so that the data side and the
// drawing side each show their own share. Prints one line per report and figure.
//
// Usage: bench_informes_grandes PROGRAM_FOLDER [--corridas N] [--solo a,b] [--plantillas FOLDER] [--solo-datos]
//                               [--marcado FOLDER] [--desde-marcado FOLDER] [--volcado FOLDER] [--sin-pdf]
//                               [--pintado]
// --pintado also paints each report through QPdfWriter into NAME.pintado.pdf (not timed), to
// compare the program's own PDF with it.
// The company the index marks open is used; its templates unless --plantillas names a folder.
// --marcado writes each report's page markup there (FIGURE.xml), to compare two builds' output;
// --desde-marcado lays out the page found there instead of filling it again (to time and profile
// the layout alone); --volcado writes every drawing item of each laid-out report to
// FOLDER/NAME.trazos, to compare two builds with diff.
#include "app/arranque.h"
#include "data/ajustes.h"
#include "data/basedatos.h"
#include "data/declaraciones.h"
#include "payments/consultas_cobros.h"
#include "views/informe.h"
#include "views/informe_datos.h"
#include "views/informe_documento.h"
#include "views/informe_maqueta.h"
#include "views/informe_plantilla.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// Processor time of this thread: what the program spent, without waiting for a free core.
double cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Processor time of the whole process: the PDF writer compresses on a second thread.
double cpu_proceso_s() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString carga() {
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 0) : QString();
}

// Every item exactly (coordinates as hexadecimal floats), page by page, and the text of the report.
void vuelca(const informes::Documento &d, const QString &fichero) {
    QFile f(fichero);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray b;
    // the numbers of a line, then its text (of any length)
    auto linea = [&](const QString &texto, const char *formato, auto... valores) {
        char numeros[256];
        std::snprintf(numeros, sizeof numeros, formato, valores...);
        b += numeros;
        b += texto.toUtf8();
        b += '\n';
        if (b.size() > (1 << 20)) {
            f.write(b);
            b.clear();
        }
    };
    linea(d.titulo, "%a %a %d ", d.ancho, d.alto, d.num_paginas());
    for (size_t i = 0; i < d.fuentes.size(); ++i)
        linea(d.fuentes[i].toString(), "fuente %a ", double(d.ascensos[i]));
    auto trazos = [&](const QString &parte, const std::vector<informes::Trazo> &v) {
        linea(parte, "");
        for (const informes::Trazo &t : v) {
            QString texto = t.texto;
            texto.replace('\n', "\\n");
            linea(texto, "%d %d %d %d %08x %a %a %a %a %a ", int(t.tipo), int(t.fuente), int(t.campos),
                  int(t.banderas), t.color, double(t.x), double(t.y), double(t.w), double(t.h), double(t.grosor));
        }
    };
    trazos("cabecera", d.cabecera);
    trazos("pie", d.pie);
    for (size_t i = 0; i < d.paginas.size(); ++i)
        trazos(QString("pagina %1").arg(i + 1), d.paginas[i]);
    linea(QString::fromLatin1(QCryptographicHash::hash(d.texto().toUtf8(), QCryptographicHash::Md5).toHex()), "texto ");
    f.write(b);
}

struct Informe {
    const char *figura, *rpt;
    QString formula;
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ajustes::fija_carpeta_programa(QString::fromLocal8Bit(argv[1]));
    const QStringList args = QApplication::arguments();
    int corridas = 3;
    if (int i = args.indexOf("--corridas"); i > 0 && i + 1 < args.size())
        corridas = std::max(1, args[i + 1].toInt());
    QStringList solo;
    if (int i = args.indexOf("--solo"); i > 0 && i + 1 < args.size())
        solo = args[i + 1].split(',');
    // the data side alone, to profile it
    const bool solo_datos = args.contains("--solo-datos");
    const bool pintado = args.contains("--pintado");
    QString plantillas;
    if (int i = args.indexOf("--plantillas"); i > 0 && i + 1 < args.size())
        plantillas = args[i + 1] + "/";
    QString carpeta_marcado, marcados, volcados;
    if (int i = args.indexOf("--marcado"); i > 0 && i + 1 < args.size())
        carpeta_marcado = args[i + 1] + "/";
    if (int i = args.indexOf("--desde-marcado"); i > 0 && i + 1 < args.size())
        marcados = args[i + 1] + "/";
    if (int i = args.indexOf("--volcado"); i > 0 && i + 1 < args.size())
        volcados = args[i + 1] + "/";
    const bool sin_pdf = args.contains("--sin-pdf");
    for (const QString &carpeta : {carpeta_marcado, volcados})
        if (!carpeta.isEmpty())
            QDir().mkpath(carpeta);
    const auto cierra = qScopeGuard([] { conexion.close(); });
    {
        bd::Conexion indice;
        indice.open(cadena_indice());
        if (abre_empresa_abierta(indice).isEmpty())
            return 1;
    }
    if (plantillas.isEmpty())
        plantillas = ruta_empresa;

    // the collections listings as "Cobros y pagos" asks for them: every party of its list
    QVariantList codigos;
    {
        QSqlQuery q(conexion.db());
        q.exec(bd::traduce_sql(sql_vencimientos(ModoCobros::Cobros)));
        const int col = q.record().indexOf("codgeneral");
        while (q.next())
            codigos << q.value(col);
    }
    const QString partes = sentencia_pend(codigos);

    const Informe lista[] = {{"libro_iva_repercutido", "ivarepercutido.rpt", {}},
                             {"libro_iva_soportado", "ivasoportado.rpt", {}},
                             {"lista_facturas", "facturasiva.rpt", {}},
                             {"modelo_347", "facturas347.rpt", {}},
                             {"pendientes_de_cobro", "pendientescobro.rpt", partes},
                             {"todos_de_cobro", "todoscobro.rpt", partes}};
    try {
        for (const Informe &inf : lista) {
            if (!solo.isEmpty() && !solo.contains(inf.figura))
                continue;
            informes::Peticion p;
            p.fichero = plantillas + inf.rpt;
            p.formula = inf.formula;
            const informes::Plantilla plantilla = informes::Plantilla::lee(p.fichero);
            std::vector<double> datos, datos_cpu, dibujo, dibujo_cpu, maqueta_cpu, pdf, pdf_cpu, pdf_proceso;
            qsizetype marcado_bytes = 0;
            int paginas = 0;
            for (int i = 0; i < corridas; ++i) {
                QElapsedTimer t;
                t.start();
                double c = cpu_s();
                QByteArray marcado;
                QFile guardado(marcados + inf.figura + ".xml");
                if (!marcados.isEmpty() && guardado.open(QIODevice::ReadOnly)) {
                    marcado = guardado.readAll();
                } else {
                    marcado = informes::rellena_pagina(plantilla, p);
                }
                datos.push_back(t.nsecsElapsed() / 1e9);
                datos_cpu.push_back(cpu_s() - c);
                marcado_bytes = marcado.size();
                if (i == 0 && !carpeta_marcado.isEmpty()) {
                    QFile f(carpeta_marcado + inf.figura + ".xml");
                    if (!f.open(QIODevice::WriteOnly) || f.write(marcado) != marcado.size()) {
                        std::fprintf(stderr, "No se puede escribir %s\n", qPrintable(f.fileName()));
                        return 1;
                    }
                }
                if (solo_datos)
                    continue;
                t.restart();
                c = cpu_s();
                auto doc = informes::maqueta(marcado, plantilla);
                maqueta_cpu.push_back(cpu_s() - c);
                if (!volcados.isEmpty() && i == 0)
                    vuelca(*doc, volcados + inf.figura + ".trazos");
                if (!sin_pdf) {
                    QElapsedTimer t_pdf;
                    t_pdf.start();
                    const double c_pdf = cpu_s(), p_pdf = cpu_proceso_s();
                    doc->exporta_pdf(ajustes::carpeta_programa() + inf.rpt + ".pdf");
                    pdf.push_back(t_pdf.nsecsElapsed() / 1e9);
                    pdf_cpu.push_back(cpu_s() - c_pdf);
                    pdf_proceso.push_back(cpu_proceso_s() - p_pdf);
                }
                dibujo.push_back(t.nsecsElapsed() / 1e9);
                dibujo_cpu.push_back(cpu_s() - c);
                paginas = doc->num_paginas();
                if (pintado) {
                    QPdfWriter pdf(ajustes::carpeta_programa() + inf.rpt + ".pintado.pdf");
                    pdf.setPageLayout(doc->disposicion);
                    pdf.setResolution(1200);
                    QPainter pintor(&pdf);
                    for (int n = 0; n < paginas; ++n) {
                        if (n > 0)
                            pdf.newPage();
                        doc->dibuja_en(pintor, pdf, n);
                    }
                }
            }
            std::printf("%s: datos %.2f s (CPU %.2f s), dibujo %.2f s (CPU %.2f s, maqueta %.2f s), "
                        "pdf %.2f s (CPU %.2f s, del proceso %.2f s), %d páginas, marcado %.1f MB, "
                        "%d corridas, carga %s\n",
                        inf.figura, mediana(datos), mediana(datos_cpu), mediana(dibujo), mediana(dibujo_cpu), mediana(maqueta_cpu),
                        mediana(pdf), mediana(pdf_cpu), mediana(pdf_proceso), paginas,
                        marcado_bytes / 1048576.0, corridas, qPrintable(carga()));
            std::fflush(stdout);
        }
    } catch (const informes::ErrorInforme &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
