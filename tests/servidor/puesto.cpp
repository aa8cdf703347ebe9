// One desk of the several-desks test: a process of its own that saves received invoices
// through the invoice editor against the company the test names, as a person at a desk would.
//   puesto <program folder> <company folder> alta <invoices> <desk>
//       saves that many invoices, numbered <desk>-1, <desk>-2…; one line "GUARDADA <id> <cents>"
//       for each; exit code 0 when every one was saved
//   puesto <program folder> <company folder> edita <invoice id> <total> <desk>
//       opens the invoice, writes listo_<desk> in the company folder and waits for "adelante",
//       then types the total and saves; exit code 0 saved, 3 refused with a message
//   puesto <program folder> <company folder> emite <invoices> <desk>
//       issues that many invoices of series A- through the invoicing core, each with the
//       number proposed when it was begun; one line "EMITIDA <id> <number> <cents>" for each,
//       "MENSAJE: <text>" for each refused; exit code 0 when every one was saved
//   puesto <program folder> <company folder> numera <number> <desk>
//       issues one invoice with that number typed; exit code 0 saved, 3 refused
//   puesto <program folder> <company folder> anula <issued invoice id> <desk>
//       annuls the issued invoice; exit code 0 annulled, 3 refused
//   puesto <program folder> <company folder> edita_emitida <issued invoice id> <desk>
//       reads the issued invoice, then gives it the number E-<desk> and saves it; exit code 0
//       saved, 3 refused
// Every kind waits for the file "adelante" in the company folder before saving, so that
// every desk starts at the same moment; all but alta and emite first write listo_<desk>. Message boxes are answered and printed.
#include "app/mensajes.h"
#include "comun/emitida_prueba.h"
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "data/importe.h"
#include "facturacion/factura.h"
#include "received/frmAltaFacturas.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <cstdio>

namespace {

int mensajes_vistos = 0;

void teclea(QLineEdit *campo, const QString &texto, bool sal = false) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
    if (sal)
        QTest::keyClick(campo, Qt::Key_Tab);
}

void espera_fichero(const QString &fichero) {
    while (!QFile::exists(fichero))
        QThread::msleep(5);
}

// Says the desk is ready (listo_<desk>) and waits for the word to save.
void listo_y_espera(const QString &puesto) {
    QFile listo(ruta_empresa + "listo_" + puesto);
    listo.open(QIODevice::WriteOnly);
    listo.close();
    espera_fichero(ruta_empresa + "adelante");
}

std::unique_ptr<frmAltaFacturas> abre(const QString &modo, const QString &codigo = {}) {
    modo_edicion = modo;
    tipo_factura = "recibida";
    codigo_seleccionado = codigo;
    auto f = std::make_unique<frmAltaFacturas>();
    if (f->puede_abrirse()) {
        f->show();
        QApplication::setActiveWindow(f.get());
        QTest::qWaitForWindowActive(f.get());
    }
    return f;
}

void mensaje(const QString &texto) {
    ++mensajes_vistos;
    std::printf("MENSAJE: %s\n", texto.toUtf8().constData());
    std::fflush(stdout);
}

// What the core refuses is what a screen would show.
template <typename F> bool sin_rechazo(F &&f) {
    try {
        f();
        return true;
    } catch (const facturacion::Rechazo &r) {
        mensaje(r.texto());
    } catch (const bd::ErrorBD &e) {
        mensaje(e.texto());
    }
    return false;
}

bool guardada(frmAltaFacturas &f, int vistos_antes) {
    return f.result() == QDialog::Accepted && mensajes_vistos == vistos_antes;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 6)
        return 2;
    ajustes::fija_carpeta_programa(QString::fromLocal8Bit(argv[1]));
    espera_ms_por_segundo = 0;
    mensajes::fija_contestador([](const mensajes::Mensaje &m) {
        mensaje(m.texto);
        return mensajes::Contestacion{};
    });
    ruta_empresa = QString::fromLocal8Bit(argv[2]);
    cadena_conexion = cadena_empresa(ruta_empresa);
    conexion.open(cadena_conexion);
    const QString modo = QString::fromLocal8Bit(argv[3]);
    const QString puesto = QString::fromLocal8Bit(argv[5]);

    if (modo == "alta") {
        const int n = QString::fromLocal8Bit(argv[4]).toInt();
        espera_fichero(ruta_empresa + "adelante");
        int fallos = 0;
        for (int i = 1; i <= n; ++i) {
            auto f = abre("AÑADIR");
            teclea(f->txtnumfac, puesto + "-" + QString::number(i));
            f->combovenc->setCurrentIndex(f->combovenc->findText("RECIBO A 30 Y 60 DIAS"));
            teclea(f->txtcodgeneral, "1", true);
            // a different amount on every invoice of every desk, in even cents so that its two
            // due items are exact halves
            const Importe total = Importe::centimos(10000 + 2 * (37 * i + puesto.toInt()));
            teclea(f->txttotal, total.texto(), true);
            const int antes = mensajes_vistos;
            QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
            if (!guardada(*f, antes)) {
                ++fallos;
                continue;
            }
            std::printf("GUARDADA %s %lld\n", f->txtcodigo->text().toUtf8().constData(),
                        static_cast<long long>(total.en_centimos()));
        }
        std::fflush(stdout);
        conexion.close();
        return fallos == 0 ? 0 : 1;
    }
    if (modo == "edita") {
        auto f = abre("MODIFICAR", QString::fromLocal8Bit(argv[4]));
        if (!f->puede_abrirse())
            return 2;
        listo_y_espera(puesto);
        teclea(f->txttotal, puesto, true);
        const int antes = mensajes_vistos;
        QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
        std::fflush(stdout);
        const bool si = guardada(*f, antes);
        f.reset();
        conexion.close(); // before the application and its database drivers go
        return si ? 0 : 3;
    }
    if (modo == "emite") {
        const int n = QString::fromLocal8Bit(argv[4]).toInt();
        espera_fichero(ruta_empresa + "adelante");
        int fallos = 0;
        for (int i = 1; i <= n; ++i) {
            // begun with the number the editor would propose, saved a moment later
            const Importe precio = Importe::centimos(10000 + 2 * (37 * i + puesto.toInt()));
            facturacion::FacturaEmitida f =
                emitida_de_prueba(facturacion::siguiente_numero(conexion, "A-"), precio.a_double());
            f.numero_propuesto = true;
            if (!sin_rechazo([&] { facturacion::guarda(conexion, f); })) {
                ++fallos;
                continue;
            }
            std::printf("EMITIDA %lld %s %lld\n", static_cast<long long>(f.id), f.numero.toUtf8().constData(),
                        static_cast<long long>(f.total.en_centimos()));
        }
        std::fflush(stdout);
        conexion.close();
        return fallos == 0 ? 0 : 1;
    }
    if (modo == "numera" || modo == "anula") {
        const QString dato = QString::fromLocal8Bit(argv[4]);
        listo_y_espera(puesto);
        facturacion::FacturaEmitida f = emitida_de_prueba(dato, 50);
        const bool si = sin_rechazo([&] {
            if (modo == "numera")
                facturacion::guarda(conexion, f);
            else
                facturacion::anula(conexion, dato.toLongLong(), "Anulada desde el puesto " + puesto);
        });
        conexion.close();
        return si ? 0 : 3;
    }
    if (modo == "edita_emitida") {
        facturacion::FacturaEmitida f = facturacion::lee(conexion, QString::fromLocal8Bit(argv[4]).toLongLong());
        listo_y_espera(puesto);
        f.numero = "E-" + puesto;
        const bool si = sin_rechazo([&] { facturacion::guarda(conexion, f); });
        conexion.close();
        return si ? 0 : 3;
    }
    return 2;
}
