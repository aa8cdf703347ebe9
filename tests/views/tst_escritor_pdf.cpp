// The program's own PDF of a report, against the same report painted through QPdfWriter: the
// same text in the same places, the same page to the eye, fonts embedded as subsets that read
// back as the letters they draw.
#include "comun/pdf_prueba.h"
#include "views/informe.h"
#include "views/informe_documento.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QtTest>

using informes::Documento;
using informes::Trazo;

namespace {

const QString kQr = "https://prewww2.aeat.es/wlpl/TIKE-CONT/ValidarQR?nif=B12345678&numserie=F-007&fecha=30-06-2026"
                    "&importe=3433.20";

int anade_fuente(Documento &d, int tam, bool negrita, bool cursiva, const QString &familia = "DejaVu Sans") {
    QFont f;
    f.setFamilies({familia, "DejaVu Sans"});
    f.setPixelSize(tam);
    f.setBold(negrita);
    f.setItalic(cursiva);
    f.setHintingPreference(QFont::PreferNoHinting);
    d.fuentes.push_back(f);
    d.ascensos.push_back(float(QFontMetricsF(f).ascent()));
    return int(d.fuentes.size()) - 1;
}

// A text in its box: one line measured as the layout measures it, or one the painter lays out
// in the box (wrapped, or with the page fields).
Trazo texto(const Documento &d, int fuente, QRectF caja, const QString &s, int banderas = Qt::AlignLeft | Qt::AlignTop,
            QRgb color = qRgb(0, 0, 0)) {
    Trazo t;
    t.tipo = Trazo::Tipo::Texto;
    t.fuente = quint8(fuente);
    t.x = float(caja.x());
    t.y = float(caja.y());
    t.w = float(caja.width());
    t.h = float(caja.height());
    t.texto = s;
    t.banderas = quint16(banderas);
    t.color = color;
    t.campos = s.contains("{pagina");
    if (!t.campos && !(banderas & Qt::TextWordWrap))
        t.grosor = d.anchura(fuente, s);
    return t;
}

Trazo forma(Trazo::Tipo tipo, QRectF caja, float grosor = 0, QRgb color = qRgb(0, 0, 0), const QString &datos = {}) {
    Trazo t;
    t.tipo = tipo;
    t.x = float(caja.x());
    t.y = float(caja.y());
    t.w = float(caja.width());
    t.h = float(caja.height());
    t.grosor = grosor;
    t.color = color;
    t.texto = datos;
    return t;
}

// A listing of three pages with everything a report draws: header and footer on every page,
// fonts of several sizes and styles, texts left, right and centred, a wrapped paragraph, page
// fields, coloured texts, shaded rows, rules, a frame and a QR code.
std::unique_ptr<Documento> listado(QPageSize::PageSizeId papel, QPageLayout::Orientation orientacion,
                                   const QString &muestra, const QString &familia = "DejaVu Sans") {
    auto d = std::make_unique<Documento>();
    d->titulo = "Listado de prueba · Ferretería López";
    const QPageSize tamano(papel);
    d->disposicion = QPageLayout(tamano, orientacion, QMarginsF(0, 0, 0, 0));
    QSizeF pulgadas = tamano.size(QPageSize::Inch);
    if (orientacion == QPageLayout::Landscape)
        pulgadas.transpose();
    d->ancho = pulgadas.width() * informes::kUnidadesPorPulgada;
    d->alto = pulgadas.height() * informes::kUnidadesPorPulgada;
    const float ancho = float(d->ancho), alto = float(d->alto);
    const int normal = anade_fuente(*d, 90, false, false, familia), negrita = anade_fuente(*d, 90, true, false, familia),
              titulo = anade_fuente(*d, 140, true, false, familia), nota = anade_fuente(*d, 75, false, true, familia);

    d->cabecera.push_back(texto(*d, titulo, QRectF(400, 300, 4000, 170), "Ferretería López — " + muestra));
    d->cabecera.push_back(
        texto(*d, normal, QRectF(ancho - 2400, 300, 2000, 120), "Página {pagina} de {paginas}", Qt::AlignRight | Qt::AlignTop));
    d->cabecera.push_back(forma(Trazo::Tipo::Linea, QRectF(400, 520, ancho - 800, 0), 10));
    d->pie.push_back(forma(Trazo::Tipo::Linea, QRectF(400, alto - 700, ancho - 800, 0), 4, qRgb(0x80, 0x80, 0x80)));
    d->pie.push_back(texto(*d, nota, QRectF(400, alto - 650, 3000, 400),
                           "Observaciones: " + muestra + ". Este párrafo largo se parte en varias líneas dentro de "
                           "su caja, como las notas al pie de una factura o de un listado de cobros.",
                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap));
    d->pie.push_back(texto(*d, nota, QRectF(ancho - 3400, alto - 650, 3000, 300), "{pagina}/{paginas} " + muestra,
                           Qt::AlignHCenter | Qt::AlignVCenter));

    const QStringList importes{"1.234,56 €", "0,00 €", "-98.765,43 €", "7,10 €"};
    for (int p = 0; p < 3; ++p) {
        std::vector<Trazo> pagina;
        float y = 700;
        pagina.push_back(forma(Trazo::Tipo::Relleno, QRectF(400, y, ancho - 800, 130), 0, qRgb(0xe3, 0xe6, 0xea)));
        pagina.push_back(texto(*d, negrita, QRectF(450, y, 600, 130), "Código"));
        pagina.push_back(texto(*d, negrita, QRectF(1100, y, 2600, 130), "Nombre"));
        pagina.push_back(texto(*d, negrita, QRectF(3800, y, 1200, 130), "Importe", Qt::AlignRight | Qt::AlignTop));
        pagina.push_back(texto(*d, negrita, QRectF(5100, y, 800, 130), "Estado", Qt::AlignHCenter | Qt::AlignTop));
        y += 160;
        for (int r = 0; r < 18; ++r, y += 120) {
            if (r % 2)
                pagina.push_back(forma(Trazo::Tipo::Relleno, QRectF(400, y, ancho - 800, 120), 0, qRgb(0xf4, 0xf6, 0xf7)));
            pagina.push_back(texto(*d, normal, QRectF(450, y, 600, 120), QString::number(p * 100 + r + 1)));
            pagina.push_back(texto(*d, normal, QRectF(1100, y, 2600, 120), r % 3 ? muestra : "AVATAR TAVERNA Tó Yoyo"));
            pagina.push_back(texto(*d, normal, QRectF(3800, y, 1200, 120), importes[r % importes.size()],
                                   Qt::AlignRight | Qt::AlignTop, r % 4 == 2 ? qRgb(0xc0, 0, 0) : qRgb(0, 0, 0)));
            pagina.push_back(texto(*d, nota, QRectF(5100, y, 800, 120), r % 2 ? "cobrado" : "pendiente",
                                   Qt::AlignHCenter | Qt::AlignTop));
        }
        pagina.push_back(forma(Trazo::Tipo::Marco, QRectF(400, 700, ancho - 800, y - 700), 8));
        if (p == 1)
            pagina.push_back(forma(Trazo::Tipo::Qr, QRectF(ancho - 1600, y + 100, 1000, 1000), 0, qRgb(0, 0, 0), kQr));
        d->paginas.push_back(std::move(pagina));
    }
    return d;
}

QString ejecuta(const QString &programa, const QStringList &argumentos) {
    return QString::fromUtf8(salida_de(programa, argumentos));
}

} // namespace

class tst_escritor_pdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void igual_que_pintado_data();
    void igual_que_pintado();
    void comparacion_que_ve_los_fallos_data();
    void comparacion_que_ve_los_fallos();
    void letras_que_se_leen_data();
    void letras_que_se_leen();
    void fuentes_incrustadas();
    void qr_que_se_lee();
    void fuente_sin_contornos_truetype();
    void fichero_que_no_se_puede_crear();
    void informe_sin_paginas();

private:
    QTemporaryDir salida_;
};

void tst_escritor_pdf::igual_que_pintado_data() {
    QTest::addColumn<int>("papel");
    QTest::addColumn<int>("orientacion");
    QTest::newRow("A4 vertical") << int(QPageSize::A4) << int(QPageLayout::Portrait);
    QTest::newRow("A4 apaisado") << int(QPageSize::A4) << int(QPageLayout::Landscape);
    QTest::newRow("carta") << int(QPageSize::Letter) << int(QPageLayout::Portrait);
}

void tst_escritor_pdf::igual_que_pintado() {
    QFETCH(int, papel);
    QFETCH(int, orientacion);
    const auto d = listado(QPageSize::PageSizeId(papel), QPageLayout::Orientation(orientacion),
                           "Ñandú Pérez Güell, S.L. · oficina de filtros · Αθήνα");
    const QString pdf = salida_.filePath("igual.pdf");
    d->exporta_pdf(pdf);
    const QString diferencias = diferencias_con_pintado(*d, pdf);
    QVERIFY2(diferencias.isEmpty(), qPrintable(diferencias));
    const QString info = ejecuta("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression("Title: +Listado de prueba · Ferretería López\n")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Creator: +Tornavel\n")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Pages: +3\n")), qPrintable(info));
}

void tst_escritor_pdf::comparacion_que_ve_los_fallos_data() {
    QTest::addColumn<QString>("fallo");
    QTest::newRow("sin la raya de la cabecera") << "raya";
    QTest::newRow("sin el sombreado de los títulos") << "sombreado";
    QTest::newRow("un importe medio punto a la derecha") << "movido";
    QTest::newRow("otra letra") << "letra";
}

// The comparison with the painted report sees what a writer could get wrong: a PDF with one
// fault against the report without it.
void tst_escritor_pdf::comparacion_que_ve_los_fallos() {
    QFETCH(QString, fallo);
    const auto bueno = listado(QPageSize::A4, QPageLayout::Portrait, "Ñandú Pérez");
    auto malo = listado(QPageSize::A4, QPageLayout::Portrait, "Ñandú Pérez");
    auto primero = [&](Trazo::Tipo tipo) {
        return std::find_if(malo->paginas[0].begin(), malo->paginas[0].end(), [&](const Trazo &t) {
            return t.tipo == tipo && (tipo != Trazo::Tipo::Texto || t.texto.contains(u'€'));
        });
    };
    if (fallo == "raya")
        malo->cabecera.erase(std::find_if(malo->cabecera.begin(), malo->cabecera.end(),
                                          [](const Trazo &t) { return t.tipo == Trazo::Tipo::Linea; }));
    else if (fallo == "sombreado")
        malo->paginas[0].erase(primero(Trazo::Tipo::Relleno));
    else if (fallo == "movido")
        primero(Trazo::Tipo::Texto)->x += 5;
    else
        malo->fuentes[0].setFamilies({"DejaVu Serif"});
    const QString pdf = salida_.filePath("fallo.pdf");
    malo->exporta_pdf(pdf);
    QVERIFY(!diferencias_con_pintado(*bueno, pdf, 1).isEmpty());
}

void tst_escritor_pdf::letras_que_se_leen_data() {
    QTest::addColumn<QString>("muestra");
    QTest::newRow("acentos") << "Ñandú Pérez Güell, S.L.";
    QTest::newRow("euro") << "Total 1.234,56 €";
    QTest::newRow("parejas que se acercan") << "AVA Tó WAVE";
    QTest::newRow("letras que se unen") << "oficina filtros affluent";
    QTest::newRow("otra escritura") << "Αθήνα Ωμέγα";
}

// A one-line text, a wrapped one and one with page fields, each found by its letters.
void tst_escritor_pdf::letras_que_se_leen() {
    QFETCH(QString, muestra);
    const auto d = listado(QPageSize::A4, QPageLayout::Portrait, muestra);
    const QString pdf = salida_.filePath("letras.pdf");
    d->exporta_pdf(pdf);
    QString texto = ejecuta("pdftotext", {"-f", "2", "-l", "2", pdf, "-"}).normalized(QString::NormalizationForm_KC);
    texto.replace('\n', ' ');
    QVERIFY2(texto.contains("Ferretería López — " + muestra), qPrintable(texto));
    QVERIFY2(texto.contains("Observaciones: " + muestra + ". Este párrafo"), qPrintable(texto));
    QVERIFY2(texto.contains("2/3 " + muestra), qPrintable(texto));
    QVERIFY2(texto.count(muestra) >= 12, qPrintable(texto));
}

// Each font once, as a TrueType subset, whatever the sizes it is used at.
void tst_escritor_pdf::fuentes_incrustadas() {
    const auto d = listado(QPageSize::A4, QPageLayout::Portrait, "Ñandú");
    const QString pdf = salida_.filePath("fuentes.pdf");
    d->exporta_pdf(pdf);
    const QStringList lineas = ejecuta("pdffonts", {pdf}).split('\n', Qt::SkipEmptyParts).mid(2);
    QCOMPARE(lineas.size(), 3);  // book, bold and oblique
    static const QRegularExpression subconjunto(R"(^[A-Z]{6}\+\S+ +CID TrueType +Identity-H +yes yes yes )");
    for (const QString &l : lineas)
        QVERIFY2(subconjunto.match(l).hasMatch(), qPrintable(l));
    // a subset: far smaller than the font files it comes from
    QVERIFY2(QFileInfo(pdf).size() < 120000, qPrintable(QString::number(QFileInfo(pdf).size())));
}

void tst_escritor_pdf::qr_que_se_lee() {
    const auto d = listado(QPageSize::A4, QPageLayout::Portrait, "Factura");
    const QString pdf = salida_.filePath("qr.pdf");
    d->exporta_pdf(pdf);
    ejecuta("pdftoppm", {"-r", "200", "-png", "-f", "2", "-l", "2", "-singlefile", pdf, salida_.filePath("qr")});
    QCOMPARE(ejecuta("zbarimg", {"--raw", "-q", salida_.filePath("qr.png")}).trimmed(), kQr);
}

// A font with PostScript outlines cannot go in as a TrueType subset: the report is painted
// through QPdfWriter instead, and still reads back.
void tst_escritor_pdf::fuente_sin_contornos_truetype() {
    QFont f;
    f.setFamilies({"Nimbus Sans"});
    f.setPixelSize(90);
    const QRawFont cruda = QRawFont::fromFont(f);
    if (cruda.familyName() != "Nimbus Sans" || !cruda.fontTable("glyf").isEmpty())
        QSKIP("no hay una fuente con contornos PostScript (fonts-urw-base35)");
    const auto d = listado(QPageSize::A4, QPageLayout::Portrait, "Ñandú 1.234,56 €", "Nimbus Sans");
    const QString pdf = salida_.filePath("postscript.pdf");
    d->exporta_pdf(pdf);
    const QString fuentes = ejecuta("pdffonts", {pdf}), info = ejecuta("pdfinfo", {pdf});
    QVERIFY2(fuentes.contains("NimbusSans") && !fuentes.contains("+NimbusSans"), qPrintable(fuentes));
    QVERIFY2(info.contains(QRegularExpression("Producer: +Qt ")), qPrintable(info));
    QVERIFY2(info.contains(QRegularExpression("Title: +Listado de prueba · Ferretería López\n")), qPrintable(info));
    const QString diferencias = diferencias_con_pintado(*d, pdf, 1);
    QVERIFY2(diferencias.isEmpty(), qPrintable(diferencias));
}

void tst_escritor_pdf::fichero_que_no_se_puede_crear() {
    const auto d = listado(QPageSize::A4, QPageLayout::Portrait, "Ñandú");
    const QString pdf = salida_.filePath("no/existe/informe.pdf");
    try {
        d->exporta_pdf(pdf);
        QFAIL("se esperaba un error");
    } catch (const informes::ErrorInforme &e) {
        QCOMPARE(e.mensaje(), "No se ha podido crear el fichero PDF:\n" + pdf);
    }
    QVERIFY(!QFileInfo::exists(pdf));
}

// A selection that leaves nothing still gives a file a viewer opens: one blank page.
void tst_escritor_pdf::informe_sin_paginas() {
    auto d = listado(QPageSize::A4, QPageLayout::Portrait, "Ñandú");
    d->paginas.clear();
    const QString pdf = salida_.filePath("vacio.pdf");
    d->exporta_pdf(pdf);
    const QString info = ejecuta("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression("Pages: +1\n")), qPrintable(info));
    QCOMPARE(ejecuta("pdftotext", {pdf, "-"}).trimmed(), QString());
}

QTEST_MAIN(tst_escritor_pdf)
#include "tst_escritor_pdf.moc"
