// The page markup as the layout reads it: entities, comments, empty elements, a declaration, a
// section only a full XML reader takes, and malformed markup, each giving the text or the error
// (with the line where it is) that the template's author expects.
#include "views/informe.h"
#include "views/informe_documento.h"
#include "views/informe_maqueta.h"
#include "views/informe_plantilla.h"

#include <QtTest>

namespace {

informes::Plantilla plantilla() {
    informes::Plantilla p;
    p.fichero = p.nombre_fichero = "prueba.rpt";
    return p;
}

} // namespace

class tst_informe_marcado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void se_lee_data();
    void se_lee();
    void errores_data();
    void errores();
    void mismo_texto_en_anchos_distintos();
};

void tst_informe_marcado::se_lee_data() {
    QTest::addColumn<QByteArray>("marcado");
    QTest::addColumn<QString>("texto");
    QTest::newRow("entidades") << QByteArray("<informe><texto>Pérez &amp; Hijos &lt;S.L.&gt; &quot;O&apos;Brien&quot; "
                                             "O&#39;Neill &#x20AC; &#8364; &#x1F600;</texto></informe>")
                               << QString("Pérez & Hijos <S.L.> \"O'Brien\" O'Neill € € ") + QString::fromUcs4(U"\U0001F600");
    // an entity undone in a value: otherwise "derech&#97;" would be no alignment
    QTest::newRow("entidad en un atributo") << QByteArray("<informe><texto alinea=\"derech&#97;\">a la derecha</texto></informe>")
                                            << "a la derecha";
    QTest::newRow("comillas simples y blancos en la etiqueta")
        << QByteArray("<informe>\n<tabla borde='no' >\n<columna ancho = '2' />\n<columna alinea='derecha'/>\n"
                      "<fila tipo='total'\n><c>Suma</c><c span=\"1\">1,00</c></fila></tabla></informe>")
        << "Suma\t1,00";
    QTest::newRow("comentarios") << QByteArray("<!-- antes --><informe><!-- <texto>no</texto> --><texto>uno<!-- dentro -->"
                                               "dos</texto></informe><!-- después -->\n")
                                 << "unodos";
    QTest::newRow("vacios y saltos de linea")
        << QByteArray("<informe><tabla><columna/><columna/><fila><c/><c>b</c></fila></tabla>"
                      "<texto>  uno <br/>   dos  tres </texto><texto></texto><texto>cuatro\ncinco</texto></informe>")
        << "b\nuno\ndos tres\ncuatro\ncinco";
    QTest::newRow("declaracion") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<informe><texto>año</texto></informe>")
                                 << "año";
    QTest::newRow("declaracion en latin-1")
        << QString("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<informe><texto>año</texto></informe>").toLatin1()
        << "año";
    QTest::newRow("cdata") << QByteArray("<informe><texto>x <![CDATA[a < b & c]]></texto></informe>") << "x a < b & c";
    QTest::newRow("salto de linea de windows") << QByteArray("<informe>\r\n<texto>uno\r\ndos</texto>\r\n</informe>")
                                               << "uno\ndos";
}

void tst_informe_marcado::se_lee() {
    QFETCH(QByteArray, marcado);
    QFETCH(QString, texto);
    const auto doc = informes::maqueta(marcado, plantilla());
    QCOMPARE(doc->texto(), texto);
}

void tst_informe_marcado::errores_data() {
    QTest::addColumn<QByteArray>("marcado");
    QTest::addColumn<QString>("mensaje");
    QTest::newRow("cierre que no es el suyo") << QByteArray("<informe>\n<texto>a</textos>\n</informe>") << "(línea 2 del resultado)";
    QTest::newRow("entidad que no existe") << QByteArray("<informe>\n\n<texto>a&nbsp;b</texto></informe>") << "(línea 3 del resultado)";
    QTest::newRow("atributo sin comillas") << QByteArray("<informe><texto tam=9>a</texto></informe>") << "(línea 1 del resultado)";
    QTest::newRow("sin cerrar") << QByteArray("<informe>\n<texto>a</texto>\n") << "tiene un error en la página";
    QTest::newRow("texto fuera") << QByteArray("suelto<informe/>") << "tiene un error en la página";
    QTest::newRow("declaracion sin version") << QByteArray("<?xml encoding=\"UTF-8\"?><informe/>") << "tiene un error en la página";
    QTest::newRow("comentario sin cerrar") << QByteArray("<informe><texto>a</texto><!-- b -></informe>")
                                           << "tiene un error en la página";
    // an error of the layout, not of the XML, still says where it is
    QTest::newRow("elemento desconocido") << QByteArray("<informe>\n\n<parrafo/></informe>")
                                          << "(línea 3 del resultado): no se conoce el elemento <parrafo>";
    QTest::newRow("valor fuera de rango") << QByteArray("<informe>\n<texto tam=\"200\">a</texto></informe>")
                                          << "(línea 2 del resultado): el atributo tam de <texto> debe ser un número";
}

void tst_informe_marcado::errores() {
    QFETCH(QByteArray, marcado);
    QFETCH(QString, mensaje);
    try {
        informes::maqueta(marcado, plantilla());
        QFAIL("la página debía fallar");
    } catch (const informes::ErrorInforme &e) {
        QVERIFY2(e.mensaje().contains(mensaje), qPrintable(e.mensaje()));
        QVERIFY2(e.mensaje().contains("«prueba.rpt»"), qPrintable(e.mensaje()));
    }
}

// One long text in many rows of two narrow columns of different widths: every row of a column
// is broken as the first, and the narrower column into more lines.
void tst_informe_marcado::mismo_texto_en_anchos_distintos() {
    const QString largo = "RECIBOS A 30, 60, 90, 120, 150 Y 180 DÍAS FECHA FACTURA";
    QString marcado = "<informe>";
    for (const char *ancho : {"12", "20"}) {
        marcado += QString("<tabla ancho=\"%1\"><columna/>").arg(ancho);
        for (int i = 0; i < 5; ++i)
            marcado += "<fila><c>" + largo + "</c></fila>";
        marcado += "</tabla>";
    }
    marcado += "</informe>";
    const auto doc = informes::maqueta(marcado.toUtf8(), plantilla());
    QList<QStringList> partidos;
    for (const informes::Trazo &t : doc->paginas.at(0))
        if (t.tipo == informes::Trazo::Tipo::Texto)
            partidos << t.texto.split('\n');
    QCOMPARE(partidos.size(), 10);
    for (const QStringList &lineas : partidos)
        QCOMPARE(lineas.join(' '), largo);
    for (int i = 1; i < 5; ++i) {
        QCOMPARE(partidos[i], partidos[0]);
        QCOMPARE(partidos[5 + i], partidos[5]);
    }
    QVERIFY2(partidos[0].size() > partidos[5].size() && partidos[5].size() > 1,
             qPrintable(partidos[0].join('|') + " / " + partidos[5].join('|')));
}

QTEST_MAIN(tst_informe_marcado)
#include "tst_informe_marcado.moc"
