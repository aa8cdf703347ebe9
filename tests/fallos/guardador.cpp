// Saves through the screens in an endless loop, as fast as it can, so that a test can
// kill it at any moment: received invoices, issued invoices with lines, collections
// and the opening of the next year (undone again at once).
//   guardador <program folder> <company folder>
// Every message box is answered with Aceptar and copied to standard output.
#include "app/MDIPrincipal.h"
#include "app/mensajes.h"
#include "companies/frmcierre.h"
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "data/importe.h"
#include "issued/frmAltaFacturas2.h"
#include "payments/frmpagospendientes.h"
#include "received/frmAltaFacturas.h"
#include "views/rejilla.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <cstdio>

namespace {

void procesa() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void activa(QWidget *w) {
    w->show();
    QApplication::setActiveWindow(w);
    QTest::qWaitForWindowActive(w);
}

void teclea(QLineEdit *campo, const QString &texto, bool sal = false) {
    campo->setFocus();
    campo->selectAll();
    QTest::keyClicks(campo, texto);
    if (sal)
        QTest::keyClick(campo, Qt::Key_Tab);
}

void elige(QComboBox *c, const QString &texto) {
    const int i = c->findText(texto);
    c->showPopup();
    QAbstractItemView *lista = c->view();
    QTest::qWaitForWindowExposed(lista->window());
    const QModelIndex indice = lista->model()->index(i, 0);
    lista->scrollTo(indice);
    QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, lista->visualRect(indice).center());
    procesa();
}

void linea(Rejilla *g, const QString &descripcion, const QString &precio, const QString &cantidad) {
    g->fija_fila_actual(Rejilla::FilaNueva);
    for (const auto &[clave, texto] : {std::pair{QStringLiteral("Descripcion"), descripcion},
                                       std::pair{QStringLiteral("precio"), precio},
                                       std::pair{QStringLiteral("cantidad"), cantidad}}) {
        QAbstractItemView *v = g->vista_tabla();
        v->setFocus();
        g->fija_columna_actual(g->indice_columna(clave));
        QTest::keyClick(v, Qt::Key_F2);
        if (QWidget *editor = QApplication::focusWidget(); editor && editor != v)
            QTest::keyClicks(editor, texto);
        g->fija_columna_actual(g->indice_columna("linea"));
        procesa();
    }
    QTest::keyClick(g->vista_tabla(), Qt::Key_Return);
    procesa();
}

void recibida(int n) {
    modo_edicion = "AÑADIR";
    tipo_factura = "recibida";
    frmAltaFacturas f;
    if (!f.puede_abrirse())
        return;
    activa(&f);
    teclea(f.txtnumfac, "R-" + QString::number(n));
    f.combovenc->setCurrentIndex(f.combovenc->findText("TRES PLAZOS"));
    teclea(f.txtcodgeneral, "1", true);
    teclea(f.txttotal, "100,01", true);
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
}

void emitida(int n) {
    modo_edicion = "AÑADIR";
    tipo_factura = "emitida";
    frmAltaFacturas2 f;
    if (!f.puede_abrirse())
        return;
    activa(&f);
    // an issued number is never given twice: each run of this program numbers on from its own prefix
    teclea(f.txtnumfac, QString("E-%1-%2").arg(QCoreApplication::applicationPid()).arg(n));
    f.combovenc->setCurrentIndex(f.combovenc->findText("TRES PLAZOS"));
    teclea(f.txtcodgeneral, "2", true);
    f.XTab->setCurrentIndex(0);
    elige(f.combotipoiva, "IVA 21% REPERCUTIDO");
    linea(f.GridExlineas1, "Tornillos", "10", "3");
    linea(f.GridExlineas1, "Tuercas", "0,5", "7");
    QTest::mouseClick(f.cmdaceptar, Qt::LeftButton);
}

// Collects part of the oldest due item of an issued invoice that is not fully paid.
void cobro(MDIPrincipal &principal) {
    bd::Recordset rs("select * from (select v.numfactura, v.idorden, v.cantidad - (select "
                     "coalesce(sum(p.cantidad),0) from pagos_pendientes p where p.tipo='P' and "
                     "p.idfactura=v.idfactura and p.idorden=v.idorden and p.tipofactura=v.tipofactura) as resto "
                     "from pagos_pendientes v where v.tipo='F' and v.tipofactura='emitida' order by v.idpendiente) "
                     "where resto > 0.005",
                     conexion, bd::Cursor::ClavesLectura);
    if (rs.EOF_())
        return;
    principal.mnuCobrosPagos_Click();
    auto *f = qobject_cast<frmpagospendientes *>(principal.hijo("frmpagospendientes"));
    if (!f)
        return;
    f->recarga();
    procesa();
    Rejilla *g = f->GridEX1;
    for (int fila = 1; fila <= g->filas(); ++fila)
        if (g->dato(fila, "numfactura").toString() == rs.texto("numfactura") &&
            g->dato(fila, "idorden").toInt() == rs.valor("idorden").toInt()) {
            g->fija_fila_actual(fila);
            f->carga_dato();
            teclea(f->txtcantidad, std::min(Importe::analiza("5").value(), Importe::desde_variant(rs.valor("resto"))).texto());
            teclea(f->txtconcepto, "Entrega");
            f->cmdcobrar->click();
            break;
        }
}

// Takes the next year away again: index row first, so that a row never points to a
// missing folder; then the folder and whatever an interrupted opening left aside.
void retira_siguiente(const QString &ruta) {
    const QString nombre = QDir(ruta + "..").absolutePath() + "/";
    const QString siguiente = QString::number(QDir(ruta).dirName().toInt() + 1);
    bd::Conexion indice;
    indice.open(cadena_indice());
    indice.execute("delete from empresas where ruta=?", {nombre + siguiente + "/"});
    QDir(nombre + siguiente).removeRecursively();
    for (const QString &d : QDir(nombre).entryList({"*.apertura-*"}, QDir::Dirs))
        QDir(nombre + d).removeRecursively();
}

void apertura(const QString &ruta) {
    {
        frmcierre f;
        activa(&f);
        f.cmdaceptar_Click();
    }
    retira_siguiente(ruta);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    ajustes::fija_carpeta_programa(QString::fromLocal8Bit(argv[1]));
    espera_ms_por_segundo = 0;
    mensajes::fija_contestador([](const mensajes::Mensaje &m) {
        // a notice (the opening's count of billing records not sent yet) is not a failure
        std::printf("%s: %s\n", m.icono == mensajes::Icono::Informacion ? "AVISO" : "MENSAJE",
                    m.texto.toUtf8().constData());
        std::fflush(stdout);
        return mensajes::Contestacion{};
    });
    ruta_empresa = QString::fromLocal8Bit(argv[2]);
    cadena_conexion = cadena_empresa(ruta_empresa);
    conexion.open(cadena_conexion);
    retira_siguiente(ruta_empresa);
    std::printf("LISTO\n");
    std::fflush(stdout);
    MDIPrincipal principal;
    principal.show();
    for (int n = 1;; ++n) {
        recibida(n);
        emitida(n);
        cobro(principal);
        apertura(ruta_empresa);
        procesa();
        std::printf("VUELTA %d\n", n);
        std::fflush(stdout);
    }
}
