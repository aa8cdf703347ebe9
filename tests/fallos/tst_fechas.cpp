// Dates typed as a Spanish user types them land as that day, in every screen's date box:
// the received invoice editor and the "Fecha:" of a collection. A date that does not
// exist is said so and keeps the focus; nothing changes silently.
#include "app/MDIPrincipal.h"
#include "app/controles.h"
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "payments/frmpagospendientes.h"
#include "received/frmAltaFacturas.h"
#include "views/rejilla.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

namespace {

// The text box of a date box.
QLineEdit *texto_de(QDateEdit *d) { return d->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly); }

void teclea(QWidget *campo, const QString &texto) {
    campo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(campo, texto);
}

std::unique_ptr<frmAltaFacturas> abre_editor() {
    conexion.execute("insert into generales (Codgeneral, Nombre, NIF, tipo) values (3, 'Ferretería Ñandú', "
                     "'B33333333', 'proveedor')");
    modo_edicion = "AÑADIR";
    tipo_factura = "recibida";
    auto f = std::make_unique<frmAltaFacturas>();
    f->show();
    QApplication::setActiveWindow(f.get());
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("el editor no llegó a activarse");
    // an earlier date, so that a typed one that does not land shows
    f->DTPfecha->setDate(QDate(2025, 12, 1));
    return f;
}

// Number, supplier and total typed; the date is typed by the caller.
void rellena(frmAltaFacturas *f) {
    teclea(f->txtnumfac, "F-1");
    teclea(f->txtcodgeneral, "3");
    QTest::keyClick(f->txtcodgeneral, Qt::Key_Tab);
    teclea(f->txttotal, "121");
    QTest::keyClick(f->txttotal, Qt::Key_Tab);
}

QDate fecha_guardada() {
    return conexion.escalar("select fecha from facturas where numfactura='F-1'").toDate();
}

} // namespace

class tst_fechas : public QObject {
    Q_OBJECT
    std::unique_ptr<Entorno> e;

private Q_SLOTS:
    void init() {
        e = std::make_unique<Entorno>();
        e->crea_empresa("Fechas");
    }
    void cleanup() {
        procesa_eventos();
        e.reset();
    }
    void escrita_como_se_escribe_data();
    void escrita_como_se_escribe();
    void sobre_una_parte_marcada();
    void del_calendario();
    void inexistente_se_dice_y_no_se_guarda_data();
    void inexistente_se_dice_y_no_se_guarda();
    void fecha_de_un_cobro();
    void atajo_con_la_fecha_escrita_data();
    void atajo_con_la_fecha_escrita();
    void barra_y_menu_con_la_fecha_escrita_data();
    void barra_y_menu_con_la_fecha_escrita();
};

void tst_fechas::escrita_como_se_escribe_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("fecha");
    const QDate marzo(2026, 3, 15);
    QTest::newRow("dd/mm/aaaa") << "15/03/2026" << marzo;
    QTest::newRow("d/m/aa") << "15/3/26" << marzo;
    QTest::newRow("guiones") << "15-3-2026" << marzo;
    QTest::newRow("puntos") << "15.03.2026" << marzo;
    QTest::newRow("ocho cifras") << "15032026" << marzo;
    QTest::newRow("seis cifras") << "150326" << marzo;
    QTest::newRow("un dígito") << "5/3/2026" << QDate(2026, 3, 5);
    QTest::newRow("bisiesto") << "29/02/2028" << QDate(2028, 2, 29);
    QTest::newRow("borrando") << QString("15/03/2027") + QChar(8) + "6" << marzo;
}

void tst_fechas::escrita_como_se_escribe() {
    QFETCH(QString, texto);
    QFETCH(QDate, fecha);
    auto f = abre_editor();
    rellena(f.get());
    // the text is typed key by key, Backspace included
    f->DTPfecha->setFocus(Qt::TabFocusReason);
    for (QChar c : texto) {
        if (c == QChar(8))
            QTest::keyClick(f->DTPfecha, Qt::Key_Backspace);
        else
            QTest::keyClicks(f->DTPfecha, QString(c));
    }
    QTest::keyClick(f->DTPfecha, Qt::Key_Tab);
    QVERIFY2(e->textos().isEmpty(), qPrintable(e->textos().join(" | ")));
    QCOMPARE(f->DTPfecha->date(), fecha);
    QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    QCOMPARE(e->textos(), QStringList());
    QCOMPARE(fecha_guardada(), fecha);
}

void tst_fechas::sobre_una_parte_marcada() {
    auto f = abre_editor();
    rellena(f.get());
    teclea(f->DTPfecha, "15/03/2026");
    QTest::keyClick(f->DTPfecha, Qt::Key_Tab);
    // the month selected with the mouse and typed over
    f->DTPfecha->setFocus(Qt::MouseFocusReason);
    texto_de(f->DTPfecha)->setSelection(3, 2);
    QTest::keyClicks(f->DTPfecha, "4");
    QTest::keyClick(f->DTPfecha, Qt::Key_Tab);
    QCOMPARE(f->DTPfecha->date(), QDate(2026, 4, 15));
    // the year, from the keyboard: End, then Shift+Left four times
    f->DTPfecha->setFocus(Qt::MouseFocusReason);
    texto_de(f->DTPfecha)->setCursorPosition(0);
    QTest::keyClicks(f->DTPfecha, "1");  // something typed: the box now works as a text box
    QTest::keyClick(f->DTPfecha, Qt::Key_Backspace);
    QTest::keyClick(f->DTPfecha, Qt::Key_End);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(f->DTPfecha, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClicks(f->DTPfecha, "2027");
    QTest::keyClick(f->DTPfecha, Qt::Key_Tab);
    QCOMPARE(e->textos(), QStringList());
    QCOMPARE(f->DTPfecha->date(), QDate(2027, 4, 15));
}

void tst_fechas::del_calendario() {
    auto f = abre_editor();
    f->DTPfecha->setFocus(Qt::TabFocusReason);
    QCalendarWidget *c = f->DTPfecha->calendarWidget();
    // a day chosen in the calendar (as a click on it does)
    c->setSelectedDate(QDate(2026, 3, 15));
    QVERIFY(QMetaObject::invokeMethod(c, "activated", Qt::DirectConnection, Q_ARG(QDate, QDate(2026, 3, 15))));
    QCOMPARE(f->DTPfecha->date(), QDate(2026, 3, 15));
}

void tst_fechas::inexistente_se_dice_y_no_se_guarda_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("dice");
    QTest::newRow("31 de febrero") << "31/02/2026" << "La fecha 31/02/2026 no existe: febrero de 2026 tiene 28 días.";
    QTest::newRow("29 de febrero no bisiesto") << "29022027" << "La fecha 29/02/2027 no existe: febrero de 2027 tiene 28 días.";
    QTest::newRow("mes 13") << "10/13/2026" << "La fecha 10/13/2026 no existe: el mes va del 1 al 12.";
    QTest::newRow("cifras de más") << "1503202" << "«1503202» no es una fecha.";
}

void tst_fechas::inexistente_se_dice_y_no_se_guarda() {
    QFETCH(QString, texto);
    QFETCH(QString, dice);
    auto f = abre_editor();
    rellena(f.get());
    teclea(f->DTPfecha, texto);
    QTest::keyClick(f->DTPfecha, Qt::Key_Tab);
    QVERIFY2(e->mostrados().size() == 1,
             qPrintable(texto_de(f->DTPfecha)->text() + " " + e->textos().join(" | ") + " " +
                        QString(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : "-")));
    QVERIFY2(e->mostrados().first().texto.startsWith(dice), qPrintable(e->mostrados().first().texto));
    QCOMPARE(e->mostrados().first().titulo, "Fecha incorrecta");
    // the box keeps the focus and what was typed, and its date has not moved
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f->DTPfecha));
    QCOMPARE(texto_de(f->DTPfecha)->text(), texto);
    QCOMPARE(f->DTPfecha->date(), QDate(2025, 12, 1));
    // Aceptar clicked with the wrong text: said again, nothing saved
    e->olvida();
    QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    QVERIFY(!e->textos().isEmpty());
    QCOMPARE(conexion.escalar("select count(*) from facturas").toInt(), 0);
    // mended, it is saved
    e->olvida();
    texto_de(f->DTPfecha)->selectAll();
    teclea(f->DTPfecha, "28/02/2026");
    QTest::mouseClick(f->cmdaceptar, Qt::LeftButton);
    QCOMPARE(e->textos(), QStringList());
    QCOMPARE(fecha_guardada(), QDate(2026, 2, 28));
}

void tst_fechas::fecha_de_un_cobro() {
    conexion.execute("insert into generales (Codgeneral, Nombre, tipo) values (12, 'Alfa SL', 'cliente')");
    conexion.execute("insert into emision_facturas (idfactura, numfactura, codgeneral, fecha, idpago, total, tipo) "
                     "values (1, 'E-1', 12, '2026-02-10', 1, 100, 'emitida')");
    conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, "
                     "numfactura, idpago, fecha, vencimiento, cantidad) values (1, 1, 'F', 'emitida', 12, 'ALFA SL', "
                     "'E-1', 1, '2026-02-10', '2026-02-10', 100)");
    MDIPrincipal principal;
    principal.show();
    QApplication::setActiveWindow(&principal);
    QVERIFY(QTest::qWaitForWindowActive(&principal));
    principal.mnuCobrosPagos_Click();
    auto *f = qobject_cast<frmpagospendientes *>(principal.hijo("frmpagospendientes"));
    QVERIFY(f);
    f->GridEX1->fija_fila_actual(1);
    f->carga_dato();
    teclea(f->DTfecha, "15/03/2026");
    QTest::keyClick(f->DTfecha, Qt::Key_Return);  // Enter moves on as Tab does
    QCOMPARE(f->DTfecha->date(), QDate(2026, 3, 15));
    f->cmdcobrar->click();
    QCOMPARE(e->textos(), QStringList());
    QCOMPARE(conexion.escalar("select fecha from pagos_pendientes where tipo='P'").toDate(), QDate(2026, 3, 15));
    principal.cierra_hijos();
}

// A date typed and the screen's button pressed at once with its Alt key, without leaving
// the box: what is saved carries the typed date. A wrong date stops the button.
void tst_fechas::atajo_con_la_fecha_escrita_data() {
    QTest::addColumn<QString>("pantalla");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("guardada");
    QTest::newRow("factura recibida, Alt+A") << "factura" << "15/03/2026" << QDate(2026, 3, 15);
    QTest::newRow("factura recibida, fecha inexistente") << "factura" << "30/02/2026" << QDate();
    QTest::newRow("cobro, Alt+C") << "cobro" << "1503" << QDate(2026, 3, 15);
    QTest::newRow("cobro, fecha inexistente") << "cobro" << "0/3/2026" << QDate();
    QTest::newRow("pago, Alt+P") << "pago" << "16-3-26" << QDate(2026, 3, 16);
}

void tst_fechas::atajo_con_la_fecha_escrita() {
    QFETCH(QString, pantalla);
    QFETCH(QString, texto);
    QFETCH(QDate, guardada);
    std::unique_ptr<frmAltaFacturas> editor;
    std::unique_ptr<MDIPrincipal> principal;
    QDateEdit *caja = nullptr;
    QString consulta, cuenta;
    Qt::Key tecla = Qt::Key_A;
    if (pantalla == "factura") {
        editor = abre_editor();
        rellena(editor.get());
        caja = editor->DTPfecha;
        consulta = "select fecha from facturas where numfactura='F-1'";
        cuenta = "select count(*) from facturas";
    } else {
        // a due item of an issued invoice to collect, or of a received one to pay
        const QString clase = pantalla == "cobro" ? "emitida" : "recibida";
        conexion.execute("insert into generales (Codgeneral, Nombre, tipo) values (12, 'Alfa SL', 'cliente')");
        conexion.execute("insert into pagos_pendientes (idfactura, idorden, tipo, tipofactura, codgeneral, nombre, "
                         "numfactura, idpago, fecha, vencimiento, cantidad) values (1, 1, 'F', ?, 12, "
                         "'ALFA SL', 'E-1', 1, '2026-02-10', '2026-02-10', 100)",
                         {clase});
        principal = std::make_unique<MDIPrincipal>();
        principal->show();
        QApplication::setActiveWindow(principal.get());
        QVERIFY(QTest::qWaitForWindowActive(principal.get()));
        principal->mnuCobrosPagos_Click();
        auto *f = qobject_cast<frmpagospendientes *>(principal->hijo("frmpagospendientes"));
        QVERIFY(f);
        if (clase == "recibida")
            f->pagos->trigger();
        f->GridEX1->fija_fila_actual(1);
        f->carga_dato();
        f->DTfecha->setDate(QDate(2026, 2, 20));
        caja = f->DTfecha;
        consulta = "select fecha from pagos_pendientes where tipo='P'";
        cuenta = "select count(*) from pagos_pendientes where tipo='P'";
        tecla = clase == "emitida" ? Qt::Key_C : Qt::Key_P;
    }
    teclea(caja, texto);
    QTest::keyClick(caja, tecla, Qt::AltModifier);
    procesa_eventos();
    if (!guardada.isValid()) {
        QVERIFY2(e->mostrados().size() == 1, qPrintable(e->textos().join(" | ")));
        QCOMPARE(e->mostrados().first().titulo, "Fecha incorrecta");
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(caja));
        // the key went no further: the box still holds what was typed
        QCOMPARE(texto_de(caja)->text(), texto);
        // mended, the same key saves it with the mended date, and only that
        e->olvida();
        texto_de(caja)->selectAll();
        QTest::keyClicks(caja, "20/03/2026");
        QTest::keyClick(caja, tecla, Qt::AltModifier);
        guardada = QDate(2026, 3, 20);
    }
    // the button is pressed as by the mouse, and let go a moment later
    QTRY_COMPARE(conexion.escalar(consulta).toDate(), guardada);
    QCOMPARE(e->textos(), QStringList());
    QCOMPARE(conexion.escalar(cuenta).toInt(), 1);
    if (principal)
        principal->cierra_hijos();
}

// A toolbar button (which never takes the focus) clicked, or a menu key pressed, while a
// typed date waits in the box: the action sees the typed date, or does not run when the
// date does not exist.
void tst_fechas::barra_y_menu_con_la_fecha_escrita_data() {
    QTest::addColumn<bool>("con_raton");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QDate>("vista");
    QTest::newRow("botón de la barra") << true << "15/03/2026" << QDate(2026, 3, 15);
    QTest::newRow("botón de la barra, fecha inexistente") << true << "32/03/2026" << QDate();
    QTest::newRow("atajo del menú") << false << "1/4/26" << QDate(2026, 4, 1);
    QTest::newRow("atajo del menú, fecha inexistente") << false << "29/02/2027" << QDate();
}

void tst_fechas::barra_y_menu_con_la_fecha_escrita() {
    QFETCH(bool, con_raton);
    QFETCH(QString, texto);
    QFETCH(QDate, vista);
    QMainWindow ventana;
    CampoFecha *caja = controles::fecha("DTPfecha", &ventana);
    caja->setDate(QDate(2025, 12, 1));
    ventana.setCentralWidget(caja);
    QAction *guardar = ventana.menuBar()->addMenu("&Archivo")->addAction("&Guardar");
    guardar->setShortcut(QKeySequence("Ctrl+G"));
    QToolBar *barra = ventana.addToolBar("Barra");
    barra->addAction(guardar);
    QList<QDate> vistas;
    connect(guardar, &QAction::triggered, &ventana, [&] { vistas << caja->date(); });
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    QVERIFY(QTest::qWaitForWindowActive(&ventana));
    teclea(caja, texto);
    if (con_raton)
        QTest::mouseClick(barra->widgetForAction(guardar), Qt::LeftButton);
    else
        QTest::keyClick(caja, Qt::Key_G, Qt::ControlModifier);
    procesa_eventos();
    if (vista.isValid()) {
        QCOMPARE(e->textos(), QStringList());
        QCOMPARE(vistas, QList<QDate>{vista});
    } else {
        QVERIFY2(e->mostrados().size() == 1, qPrintable(e->textos().join(" | ")));
        QCOMPARE(e->mostrados().first().titulo, "Fecha incorrecta");
        QCOMPARE(vistas, QList<QDate>());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(caja));
    }
}

QTEST_MAIN(tst_fechas)
#include "tst_fechas.moc"
