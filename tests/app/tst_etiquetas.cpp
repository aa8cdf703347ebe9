// Every input field of every screen has a label tied to it (keyboard access, screen readers).
#include "comun/entorno.h"
#include "companies/frmAltaempresa.h"
#include "data/declaraciones.h"
#include "issued/frmAltaFacturas2.h"
#include "issued/frmfacturas2.h"
#include "parties/frmAltaGenerales.h"
#include "parties/frmbusqueda.h"
#include "parties/frmclientes.h"
#include "payments/frmpagospendientes.h"
#include "received/frmAltaFacturas.h"
#include "received/frmfacturas.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>
#include <functional>

namespace {

// Fields a person types into or chooses from, left out: parts of other controls
// (a combo's or a date picker's own text box, a grid's cell editor) and hidden helpers.
QList<QWidget *> campos(QWidget *ventana) {
    QList<QWidget *> r;
    for (QWidget *w : ventana->findChildren<QWidget *>()) {
        const bool campo = qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ||
                           qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QPlainTextEdit *>(w);
        if (!campo || w->isHidden())
            continue;
        bool interno = false;
        for (QWidget *p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
            if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QAbstractItemView *>(p))
                interno = true;
        if (!interno)
            r << w;
    }
    return r;
}

QStringList sin_etiqueta(QWidget *ventana) {
    QSet<QWidget *> con;
    for (QLabel *l : ventana->findChildren<QLabel *>())
        if (l->buddy())
            con.insert(l->buddy());
    QStringList r;
    for (QWidget *w : campos(ventana))
        if (!con.contains(w))
            r << w->metaObject()->className() + QString(":") + w->objectName();
    return r;
}

} // namespace

class tst_etiquetas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cada_campo_tiene_etiqueta_data();
    void cada_campo_tiene_etiqueta();
    void detecta_campo_sin_etiqueta();
};

void tst_etiquetas::cada_campo_tiene_etiqueta_data() {
    QTest::addColumn<std::function<QWidget *()>>("crea");
    QTest::newRow("empresa") << std::function<QWidget *()>([] { modo_edicion = "AÑADIR"; return new frmAltaempresa; });
    QTest::newRow("cliente") << std::function<QWidget *()>([] {
        modo_edicion = "AÑADIR";
        tipo_general = "cliente";
        return new frmAltaGenerales;
    });
    QTest::newRow("factura recibida") << std::function<QWidget *()>([] {
        modo_edicion = "AÑADIR";
        tipo_factura = "recibida";
        return new frmAltaFacturas;
    });
    QTest::newRow("factura emitida") << std::function<QWidget *()>([] {
        modo_edicion = "AÑADIR";
        tipo_factura = "emitida";
        return new frmAltaFacturas2;
    });
    QTest::newRow("busqueda") << std::function<QWidget *()>([] {
        busqueda_sql = "select * from generales";
        busqueda_campo_codigo = "Codgeneral";
        busqueda_campo_nombre = "Nombre";
        return new frmbusqueda;
    });
    QTest::newRow("clientes") << std::function<QWidget *()>([] { return new frmclientes; });
    QTest::newRow("facturas") << std::function<QWidget *()>([] { return new frmfacturas; });
    QTest::newRow("emision") << std::function<QWidget *()>([] { return new frmfacturas2; });
    QTest::newRow("cobros y pagos") << std::function<QWidget *()>([] { return new frmpagospendientes; });
}

void tst_etiquetas::cada_campo_tiene_etiqueta() {
    QFETCH(std::function<QWidget *()>, crea);
    Entorno e;
    e.crea_empresa("ACME");
    std::unique_ptr<QWidget> w(crea());
    QVERIFY(!campos(w.get()).isEmpty());
    const QStringList faltan = sin_etiqueta(w.get());
    QVERIFY2(faltan.isEmpty(), qPrintable(faltan.join(", ")));
}

void tst_etiquetas::detecta_campo_sin_etiqueta() {
    QWidget w;
    auto *con = new QLineEdit(&w);
    con->setObjectName("con");
    (new QLabel("&Con", &w))->setBuddy(con);
    (new QLineEdit(&w))->setObjectName("suelto");
    new QDateEdit(&w); // its own text box does not count, the picker does
    QCOMPARE(sin_etiqueta(&w), (QStringList{"QLineEdit:suelto", "QDateEdit:"}));
}

QTEST_MAIN(tst_etiquetas)
#include "tst_etiquetas.moc"
