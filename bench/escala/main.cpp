// Times the screens over a large generated company (bench/escala/ejecuta.sh makes it
// and compares every figure with the sqlite3 command-line tool):
//   bench_escala PROGRAMA            opening each list, a quick-filter keystroke, scrolling
//                                    the collections, the VAT book and the 347 listing to PDF,
//                                    then the opening of the next fiscal year
//   bench_escala PROGRAMA --memoria  only opens the biggest list and reports peak memory
// Prints "figura valor unidad" lines; the statements the screens ran go to
// PROGRAMA/sentencias.txt ("figura<TAB>statement") for the comparison.
#include "app/arranque.h"
#include "companies/frmcierre.h"
#include "data/ajustes.h"
#include "data/basedatos.h"
#include "data/declaraciones.h"
#include "issued/frmfacturas2.h"
#include "parties/frmclientes.h"
#include "received/frmfacturas.h"
#include "payments/frmpagospendientes.h"
#include "views/informe.h"
#include "views/rejilla.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

QFile *sentencias = nullptr;

void figura(const char *nombre, double valor, const char *unidad) {
    std::printf("%s %.3f %s\n", nombre, valor, unidad);
    std::fflush(stdout);
}

void sentencia(const char *nombre, const QString &sql) {
    QTextStream s(sentencias);
    s << nombre << '\t' << bd::traduce_sql(sql).simplified() << '\n';
}

double ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// Shows the window and waits for its first paint (the grid's rows included).
void pinta(QWidget *w, Rejilla *g) {
    w->resize(1280, 800);
    w->show();
    QApplication::processEvents();
    g->vista_tabla()->viewport()->repaint();
}

// One list screen opened from nothing until its first page is on screen.
template <typename F> void abre_lista(const char *nombre, F crea) {
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QWidget> w;
    Rejilla *g = crea(w);
    pinta(w.get(), g);
    figura(nombre, ms(t), "ms");
    sentencia(nombre, g->origen());
}

double vmhwm_mb() {
    QFile estado("/proc/self/status");
    if (estado.open(QIODevice::ReadOnly))
        for (const QByteArray &l : estado.readAll().split('\n'))
            if (l.startsWith("VmHWM:"))
                return l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void teclea(QWidget *w, Qt::Key tecla, const QString &texto) {
    QKeyEvent pulsa(QEvent::KeyPress, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &pulsa);
    QKeyEvent suelta(QEvent::KeyRelease, tecla, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &suelta);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    ajustes::fija_carpeta_programa(QString::fromLocal8Bit(argv[1]));
    const bool memoria = argc > 2 && QByteArray(argv[2]) == "--memoria";
    QFile salida(ajustes::carpeta_programa() + "sentencias.txt");
    if (!salida.open(memoria ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    sentencias = &salida;
    // the company connection is a global: closed while Qt is still there
    const auto cierra = qScopeGuard([] { conexion.close(); });

    try {
        bd::Conexion indice;
        indice.open(cadena_indice());
        if (abre_empresa_abierta(indice).isEmpty())
            return 1;
        indice.close();

        if (memoria) {
            frmpagospendientes f;
            pinta(&f, f.GridEX1);
            f.GridEX1->filas();   // every row held, not only the first page
            f.GridEX1->vista_tabla()->viewport()->repaint();
            figura("memoria_lista_cobros", vmhwm_mb(), "MB");
            sentencia("memoria_lista_cobros", f.GridEX1->origen());
            return 0;
        }

        abre_lista("abrir_clientes", [](std::unique_ptr<QWidget> &w) {
            auto *f = new frmclientes;
            w.reset(f);
            return f->GridEx;
        });
        abre_lista("abrir_facturas_recibidas", [](std::unique_ptr<QWidget> &w) {
            auto *f = new frmfacturas;
            w.reset(f);
            return f->GridEx;
        });
        abre_lista("abrir_facturas_emitidas", [](std::unique_ptr<QWidget> &w) {
            auto *f = new frmfacturas2;
            w.reset(f);
            return f->GridEx;
        });
        abre_lista("abrir_cobros", [](std::unique_ptr<QWidget> &w) {
            auto *f = new frmpagospendientes;
            w.reset(f);
            return f->GridEX1;
        });

        // One key in the quick filter of each invoice list, until the window has painted the
        // result (the pending events include its paint); then how long the rest of the rows
        // take when they are wanted at once.
        auto filtra = [](frmlista &f, const char *primera, const char *segunda, const char *resto) {
            pinta(&f, f.GridEx);
            f.txtfiltro->setFocus();
            QElapsedTimer t;
            t.start();
            teclea(f.txtfiltro, Qt::Key_G, "g");
            QApplication::processEvents();
            figura(primera, ms(t), "ms");
            sentencia(primera, f.GridEx->origen());
            t.restart();
            teclea(f.txtfiltro, Qt::Key_A, "a");
            QApplication::processEvents();
            figura(segunda, ms(t), "ms");
            sentencia(segunda, f.GridEx->origen());
            t.restart();
            f.GridEx->filas();
            f.GridEx->vista_tabla()->viewport()->repaint();
            figura(resto, ms(t), "ms");
        };
        {
            frmfacturas f;
            filtra(f, "tecla_filtro_recibidas", "segunda_tecla_filtro_recibidas", "resto_filtro_recibidas");
        }
        {
            frmfacturas2 f;
            filtra(f, "tecla_filtro_emitidas", "segunda_tecla_filtro_emitidas", "resto_filtro_emitidas");
        }

        // the collections grid from the first row to the last, one page at a time
        {
            frmpagospendientes f;
            pinta(&f, f.GridEX1);
            QAbstractItemView *vista = f.GridEX1->vista_tabla();
            QScrollBar *barra = vista->verticalScrollBar();
            const int paso = std::max(1, barra->pageStep());
            int paginas = 0;
            QElapsedTimer t;
            t.start();
            for (int v = 0;; v += paso) {
                barra->setValue(std::min(v, barra->maximum()));
                vista->viewport()->repaint();
                ++paginas;
                if (v >= barra->maximum())
                    break;
            }
            const double total = ms(t);
            figura("recorrer_cobros", total, "ms");
            figura("recorrer_cobros_paginas", paginas, "paginas");
            figura("recorrer_cobros_por_pagina", total / paginas, "ms");
            sentencia("recorrer_cobros", f.GridEX1->origen());
        }

        // the received VAT book and the 347 listing, from the template to the PDF file
        for (const auto &[nombre, rpt] : {std::pair{"libro_iva_soportado_pdf", "ivasoportado.rpt"},
                                          std::pair{"listado_347_pdf", "facturas347.rpt"}}) {
            informes::Peticion p;
            p.fichero = ruta_empresa + rpt;
            QElapsedTimer t;
            t.start();
            informes::genera_pdf(p, ajustes::carpeta_programa() + rpt + ".pdf");
            figura(nombre, ms(t), "ms");
        }

        // the next fiscal year, with the pause the program makes
        {
            espera_ms_por_segundo = 1000;
            frmcierre f;
            f.show();
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            f.cmdaceptar->click();
            figura("apertura_ejercicio", ms(t), "ms");
        }
    } catch (const bd::ErrorBD &e) {
        std::fprintf(stderr, "%d %s\n", e.numero(), qPrintable(e.descripcion()));
        return 1;
    } catch (const informes::ErrorInforme &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.mensaje()));
        return 1;
    }
    return 0;
}
