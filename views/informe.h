#pragma once
// The report engine. A report template (*.rpt, a text file described in
// docs/informes.md) names the data it reads (queries over the company database,
// or over the index for the companies report) and the page it produces (a
// template over that data). A request — template, selection formula, print at
// once — becomes a Documento of laid-out pages, which the viewer window shows,
// prints or saves as PDF.

#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QPrinter;
class QWidget;

namespace informes {

class Documento;

// A report that cannot be produced; mensaje() is the Spanish text for the user.
class ErrorInforme : public std::runtime_error {
public:
    explicit ErrorInforme(const QString &mensaje);
    QString mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};

// What a screen asks for.
struct Peticion {
    QString fichero;            // full path of the template
    QString formula;            // record selection formula; empty or blank: every record
    bool imprimir_directo = false;
    // Named formula fields set by the caller, on top of the ones every run sets
    // (fechas empty, totalsaldeudor and totalsalacreedor '0').
    QMap<QString, QString> formulas;

    // The request the globals fichero_informe, formula_seleccion and imprimir_directo hold.
    static Peticion actual();
};

// Runs the template over the data and lays out its pages. Throws ErrorInforme.
std::unique_ptr<Documento> genera(const Peticion &peticion);

// Shortcuts for tests and tools: the report as a PDF file, or as plain text
// (one line per printed line, cells separated by tabulators, pages by form feeds).
void genera_pdf(const Peticion &peticion, const QString &fichero);
QString genera_texto(const Peticion &peticion);

// Printing and saving from the screens: dialogs, and messages for every failure.
// Returns true when the document was printed or saved.
bool imprime(const Documento &documento, QWidget *padre);
bool guarda_pdf(const Documento &documento, QWidget *padre);
// The save dialog for a PDF, starting in the user's documents folder with the name
// suggested: the chosen path, ending in ".pdf", or empty when cancelled.
QString elige_fichero_pdf(const QString &nombre, QWidget *padre);

// The dialogs printing and saving use. An empty member means the real one; tests
// replace them to answer without a person.
struct Dialogos {
    std::function<bool()> hay_impresora;
    // The print dialog: returns false when cancelled.
    std::function<bool(QPrinter &impresora, QWidget *padre)> elige_impresora;
    // The save dialog for a PDF: the chosen path, or empty when cancelled.
    std::function<QString(QWidget *padre, const QString &sugerido)> elige_pdf;
};
void fija_dialogos(const Dialogos &d);

} // namespace informes
