// Searches that ignore case and accents: the folded form of texts and the LIKE
// patterns the database uses, on their own and through a statement.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "data/plegado.h"

#include <QtTest>

class tst_plegado : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pliega_data();
    void pliega();
    void patron_data();
    void patron();
    void like_en_sentencias();
};

void tst_plegado::pliega_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("plegado");
    QTest::newRow("mayúsculas y tildes") << "ÁÉÍÓÚ àèìòù" << "aeiou aeiou";
    QTest::newRow("eñe, cedilla, diéresis") << "Muñoz Çà Güell" << "munoz ca guell";
    QTest::newRow("tilde aparte") << QString("e") + QChar(0x0301) + "l" << "el";
    QTest::newRow("griego") << "ΑΘΗΝΑ" << "αθηνα";
    QTest::newRow("emoji sin cambio") << "x😀y" << "x😀y";
    QTest::newRow("vacío") << "" << "";
}

void tst_plegado::pliega() {
    QFETCH(QString, texto);
    QFETCH(QString, plegado);
    QCOMPARE(plegado::pliega(texto), plegado);
}

void tst_plegado::patron_data() {
    QTest::addColumn<QString>("patron");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("coincide");
    QTest::newRow("contiene sin tildes") << "%garcia%" << "GARCÍA LÓPEZ, ANA" << true;
    QTest::newRow("patrón con tilde") << "%gómez%" << "Gomez e hijos" << true;
    QTest::newRow("al principio") << "gar%" << "Ana García" << false;
    QTest::newRow("uno por eñe") << "mu_oz" << "Muñoz" << true;
    QTest::newRow("uno no es ninguno") << "mu_oz" << "Muoz" << false;
    QTest::newRow("por ciento literal") << "%50\\%%" << "dto 50% hoy" << true;
    QTest::newRow("por ciento literal no comodín") << "%50\\%%" << "dto 500 hoy" << false;
    QTest::newRow("subrayado literal") << "a\\_b" << "A_B" << true;
    QTest::newRow("subrayado literal no comodín") << "a\\_b" << "axb" << false;
    QTest::newRow("barra literal") << "c:\\\\%" << "C:\\datos" << true;
    QTest::newRow("escape al final es literal") << "abc\\" << "abc\\" << true;
    QTest::newRow("varios comodines en orden") << "%a%b%c%" << "xAxbxCx" << true;
    QTest::newRow("varios comodines desordenados") << "%a%b%c%" << "cba" << false;
    QTest::newRow("vuelta atrás") << "%aab" << "aaab" << true;
    QTest::newRow("final exacto") << "%ab" << "abx" << false;
    QTest::newRow("patrón vacío") << "" << "" << true;
    QTest::newRow("patrón vacío con texto") << "" << "x" << false;
    QTest::newRow("todo") << "%" << "" << true;
    QTest::newRow("texto descompuesto") << "%josé%" << QString("Jose") + QChar(0x0301) + " Luis" << true;
    QTest::newRow("emoji") << "%😀%" << "hola 😀 adiós" << true;
    QTest::newRow("emoji es un carácter") << "hola _" << "hola 😀" << true;
    QTest::newRow("comilla") << "%o'n%" << "O'Neill" << true;
}

void tst_plegado::patron() {
    QFETCH(QString, patron);
    QFETCH(QString, texto);
    QFETCH(bool, coincide);
    const QByteArray p = patron.toUtf8(), t = texto.toUtf8();
    const plegado::PatronLike like(p.constData(), int(p.size()), U'\\');
    QCOMPARE(like.coincide_utf8(t.constData(), int(t.size())), coincide);
}

// The same rules inside statements, with the pattern kept between rows and a pattern
// that changes from row to row.
void tst_plegado::like_en_sentencias() {
    Entorno e;
    e.crea_empresa("Plegado");
    conexion.execute("delete from generales");
    const QStringList nombres{"GARCÍA LÓPEZ, ANA", "Garcia Pérez", "Muñoz", "50% Descuentos", "Otro"};
    for (int i = 0; i < nombres.size(); ++i)
        conexion.execute("insert into generales (Codgeneral, Nombre, tipo) values (?, ?, 'cliente')",
                         {i + 1, nombres[i]});
    QCOMPARE(conexion.escalar("select count(*) from generales where Nombre like '%garcía%'").toInt(), 2);
    QCOMPARE(conexion.escalar("select count(*) from generales where Nombre like '%50\\%%' escape '\\'").toInt(), 1);
    QCOMPARE(conexion.escalar("select count(*) from generales where Nombre like 'MUNOZ'").toInt(), 1);
    QCOMPARE(conexion.escalar("select count(*) from generales where Nombre like substr(Nombre, 1, 3) || '%'").toInt(), 5);
    QCOMPARE(conexion.escalar("select count(*) from generales where Nombre like null").toInt(), 0);
}

QTEST_MAIN(tst_plegado)
#include "tst_plegado.moc"
