// The rows of a report written straight into the page: the same markup as the mustache
// renderer writes from one map per row, and values formatted as the page shows them.
#include "comun/entorno.h"
#include "data/declaraciones.h"
#include "views/informe.h"
#include "views/informe_datos.h"
#include "views/informe_filas.h"
#include "views/informe_plantilla.h"

#include <QtTest>

namespace {

using Dato = kainjow::mustache::data;

// Three rows: texts to escape, a NULL and an empty text (which still counts as present),
// a true and a false flag.
struct Fila {
    const char *factura, *importe, *nif;
    bool con_nif, activo;
};
const Fila kFilas[] = {{"A&B <1>", "1.234,50", "B123", true, true},
                       {"O'Brien \"x\"", "-0,05", "", false, false},
                       {"C", "0,00", "", true, true}};

QString general(const std::string &pagina, int filas) {
    Dato lista(Dato::type::list);
    for (int i = 0; i < filas; ++i) {
        const Fila &f = kFilas[i];
        Dato d;
        d["factura"] = Dato(f.factura);
        d["importe"] = Dato(f.importe);
        d["nif"] = f.con_nif ? Dato(f.nif) : Dato(Dato::type::bool_false);
        d["activo"] = Dato(f.activo ? Dato::type::bool_true : Dato::type::bool_false);
        d["_n"] = Dato(std::to_string(i + 1));
        lista.push_back(d);
    }
    Dato raiz;
    raiz["titulo"] = Dato("Título & más");
    raiz["filas"] = std::move(lista);
    kainjow::mustache::mustache m(pagina);
    return QString::fromStdString(m.render(raiz));
}

QString rapida(const std::string &pagina, int filas, bool &compilada) {
    auto tabla = std::make_shared<informes::filas::Tabla>();
    tabla->claves = {"factura", "importe", "nif", "activo"};
    auto texto = [&](const char *t) {
        const std::size_t inicio = tabla->texto.size();
        tabla->texto += t;
        tabla->cierra_celda(inicio, informes::filas::Clase::Texto);
    };
    std::vector<std::uint32_t> posiciones;
    for (int i = 0; i < filas; ++i) {
        const Fila &f = kFilas[i];
        texto(f.factura);
        texto(f.importe);
        if (f.con_nif)
            texto(f.nif);
        else
            tabla->cierra_celda(tabla->texto.size(), informes::filas::Clase::Falso);
        tabla->cierra_celda(tabla->texto.size(),
                            f.activo ? informes::filas::Clase::Verdadero : informes::filas::Clase::Falso);
        posiciones.push_back(tabla->filas++);
    }
    const auto molde = informes::filas::compila(pagina, "filas", tabla->claves);
    compilada = molde != nullptr;
    if (!molde)
        return {};
    Dato raiz;
    raiz["titulo"] = Dato("Título & más");
    raiz["filas"] = informes::filas::lista(molde, tabla, posiciones);
    kainjow::mustache::mustache m(pagina);
    return QString::fromStdString(m.render(raiz));
}

} // namespace

class tst_informe_filas : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void igual_que_mustache_data();
    void igual_que_mustache();
    void valores_data();
    void valores();
    void initTestCase();
    void cleanupTestCase() { entorno_.reset(); }

private:
    std::unique_ptr<Entorno> entorno_;
};

void tst_informe_filas::initTestCase() {
    entorno_ = std::make_unique<Entorno>();
    entorno_->crea_empresa("Filas", 2026);
}

void tst_informe_filas::igual_que_mustache_data() {
    QTest::addColumn<QString>("pagina");
    QTest::addColumn<int>("filas");
    QTest::addColumn<bool>("escrita");  // whether the fast writer takes the section

    const QString tabla = "<t>\n{{#filas}}\n  <f>{{factura}} {{importe}}</f>\n{{/filas}}\n</t>\n";
    QTest::newRow("filas de una tabla") << tabla << 3 << true;
    QTest::newRow("sin filas") << tabla + "{{^filas}}\nnada\n{{/filas}}\n" << 0 << true;
    QTest::newRow("con filas no sale la inversa") << tabla + "{{^filas}}\nnada\n{{/filas}}\n" << 3 << true;
    QTest::newRow("sangrada") << "  {{#filas}}  \n  <f>{{factura}}</f>\n    {{/filas}}\nfin\n" << 3 << true;
    QTest::newRow("secciones en la linea")
        << "{{#filas}}\n<f>{{#nif}}NIF {{nif}}{{/nif}}{{^nif}}sin{{/nif}}|{{#activo}}sí{{/activo}}{{activo}}</f>\n{{/filas}}\n"
        << 3 << true;
    QTest::newRow("secciones solas en su linea")
        << "{{#filas}}\n<f>\n{{#nif}}\n  {{nif}}\n{{/nif}}\n  {{^activo}}  {{/activo}}\n</f>\n{{/filas}}\nz" << 3 << true;
    QTest::newRow("sin escapar, numero, fuera y comentario")
        << "{{#filas}}\n{{_n}}. {{{factura}}} {{& factura }} {{titulo}} {{{titulo}}} {{empresa.nombre}}{{! nota }}\n{{/filas}}\n"
        << 3 << true;
    QTest::newRow("seccion sobre el numero") << "{{#filas}}\n<f>{{#_n}}{{_n}}{{/_n}}{{^_n}}x{{/_n}}</f>\n{{/filas}}\n" << 3
                                             << true;
    // what only the general renderer does right: the maps stay
    QTest::newRow("seccion en linea") << "<t>{{#filas}}{{factura}},{{/filas}}</t>\n" << 3 << false;
    QTest::newRow("seccion de fuera dentro") << "{{#filas}}\n{{#titulo}}{{factura}}{{/titulo}}\n{{/filas}}\n" << 3 << false;
    QTest::newRow("nombre con punto de la fila") << "{{#filas}}\n<f>{{factura.x}}</f>\n{{/filas}}\n" << 3 << false;
    QTest::newRow("la fila misma") << "{{#filas}}\n<f>{{.}}</f>\n{{/filas}}\n" << 3 << false;
    QTest::newRow("primera linea sin la sangria") << "  {{#filas}}\n<f>{{factura}}</f>\n  {{/filas}}\n" << 3 << false;
    QTest::newRow("primera linea sin texto") << "{{#filas}}\n{{factura}}\n{{/filas}}\n" << 3 << false;
    QTest::newRow("cierre seguido de texto") << "{{#filas}}\n<f/>\n{{/filas}}fin\n" << 3 << false;
    QTest::newRow("lista como variable") << "{{#filas}}\n<f/>\n{{/filas}}\n{{filas}}\n" << 3 << false;
    QTest::newRow("dentro de plural") << "{{#plural}}\n{{#filas}}\n<f/>\n{{/filas}}\n{{/plural}}\n" << 3 << false;
    QTest::newRow("otros delimitadores") << "{{=<% %>=}}\n<%#filas%>\n<f/>\n<%/filas%>\n" << 3 << false;
}

void tst_informe_filas::igual_que_mustache() {
    QFETCH(QString, pagina);
    QFETCH(int, filas);
    QFETCH(bool, escrita);
    const std::string p = pagina.toStdString();
    bool compilada = false;
    const QString r = rapida(p, filas, compilada);
    QCOMPARE(compilada, escrita);
    if (escrita)
        QCOMPARE(r, general(p, filas));
}

void tst_informe_filas::valores_data() {
    QTest::addColumn<QString>("formato");
    QTest::addColumn<QString>("expresion");
    QTest::addColumn<QString>("esperado");  // "falso" when the value counts as absent

    QTest::newRow("fecha nula") << "fechas" << "NULL" << "falso";
    QTest::newRow("fecha vacia") << "fechas" << "''" << "falso";
    QTest::newRow("fecha") << "fechas" << "'2026-01-05'" << "05/01/2026";
    QTest::newRow("fecha con hora") << "fechas" << "'2026-12-31 23:59:00'" << "31/12/2026";
    QTest::newRow("29 de febrero bisiesto") << "fechas" << "'2024-02-29'" << "29/02/2024";
    QTest::newRow("29 de febrero imposible") << "fechas" << "'2026-02-29'" << "2026-02-29";
    QTest::newRow("mes 13") << "fechas" << "'2026-13-01'" << "2026-13-01";
    QTest::newRow("fecha que no lo es") << "fechas" << "'pronto'" << "pronto";
    QTest::newRow("centimos nulos") << "centimos" << "NULL" << "falso";
    QTest::newRow("cero centimos") << "centimos" << "0" << "0,00";
    QTest::newRow("centimos negativos") << "centimos" << "-5" << "-0,05";
    QTest::newRow("millones") << "centimos" << "123456789" << "1.234.567,89";
    QTest::newRow("mil negativos") << "centimos" << "-100000" << "-1.000,00";
    QTest::newRow("centimos reales") << "centimos" << "-12.5" << "-0,13";
    QTest::newRow("importe") << "importes" << "1234.5" << "1.234,50";
    QTest::newRow("menos cero no") << "importes" << "-0.004" << "0,00";
    QTest::newRow("importe negativo") << "importes" << "-999999.99" << "-999.999,99";
    QTest::newRow("importe con ruido binario") << "importes" << "0.1 + 0.2" << "0,30";
    QTest::newRow("medio centimo hacia el par de arriba") << "importes" << "2.675" << "2,68";
    QTest::newRow("medio centimo hacia el par de abajo") << "importes" << "-0.125" << "-0,12";
    QTest::newRow("importe grande") << "importes" << "123456789.125" << "123.456.789,12";
    QTest::newRow("texto en blanco") << "" << "'  '" << "falso";
    QTest::newRow("texto a escapar") << "" << "'a&b<c>\"d'''" << "a&amp;b&lt;c&gt;&quot;d&apos;";
    QTest::newRow("texto con acentos") << "" << "'Peñalara  '" << "Peñalara  ";
    QTest::newRow("control quitado") << "" << "char(7) || 'x' || char(9) || 'y'" << "x\ty";
    QTest::newRow("entero") << "" << "42" << "42";
    QTest::newRow("logico falso") << "logicos" << "'no'" << "falso";
    QTest::newRow("logico cierto") << "logicos" << "1" << "";
}

// Each value through both ways of writing rows: a section alone on its lines (the fast
// writer) and one within a line (the maps).
void tst_informe_filas::valores() {
    QFETCH(QString, formato);
    QFETCH(QString, expresion);
    QFETCH(QString, esperado);
    const QString opcion = formato.isEmpty() ? QString() : formato + " = v\n";
    const QString sql = "sql = select " + expresion + " as v\n";
    QFile f(ruta_empresa + "valores.rpt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(("[consulta filas]\n" + opcion + sql + "[consulta otras]\n" + opcion + sql +
             "[pagina]\n{{#filas}}\n[{{v}}]{{^v}}falso{{/v}}\n{{/filas}}\n{{#otras}}<{{v}}>{{^v}}falso{{/v}}{{/otras}}\n")
                .toUtf8());
    f.close();
    informes::Peticion p;
    p.fichero = f.fileName();
    const QString r = QString::fromUtf8(informes::rellena_pagina(informes::Plantilla::lee(p.fichero), p));
    const QString valor = esperado == "falso" ? QString("[]falso\n<>falso") : "[" + esperado + "]\n<" + esperado + ">";
    QCOMPARE(r.trimmed(), valor);
}

QTEST_MAIN(tst_informe_filas)
#include "tst_informe_filas.moc"
