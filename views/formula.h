#pragma once
// Record selection formulas of the report requests, in the report language's own
// syntax: fields written {tabla.campo}, comparisons (=, <>, <, >, <=, >=) with
// numbers and quoted texts, and, or, not and parentheses. A formula is parsed into
// a tree and turned into an SQL condition whose values are always bound; anything
// outside that small language is refused with a message for the user.

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>

namespace formula {

// A refused formula; mensaje() is the Spanish text shown to the user.
class ErrorFormula : public std::runtime_error {
public:
    explicit ErrorFormula(const QString &mensaje);
    QString mensaje() const { return mensaje_; }

private:
    QString mensaje_;
};

struct Operando {
    enum class Tipo { Campo, Numero, Texto };
    Tipo tipo = Tipo::Numero;
    QString tabla;   // Campo
    QString campo;   // Campo
    QVariant valor;  // Numero (qint64 or double) or Texto (QString)
};

struct Nodo {
    enum class Tipo { Y, O, No, Comparacion };
    Tipo tipo = Tipo::Comparacion;
    std::unique_ptr<Nodo> izquierda, derecha;  // Y, O: both; No: izquierda
    Operando a, b;                             // Comparacion
    QString operador;                          // Comparacion: = <> < > <= >=
};

// Turns a field of the formula into the SQL expression of a column (or refuses it by
// throwing ErrorFormula). The expression must come from the program or the template,
// never from the formula's text.
using ResuelveCampo = std::function<QString(const QString &tabla, const QString &campo)>;

class Seleccion {
public:
    // Parses a formula; an empty text or one made only of blanks selects everything.
    // Throws ErrorFormula with a Spanish message when the formula is not valid.
    static Seleccion analiza(const QString &texto);

    bool vacia() const { return !raiz_; }
    // The SQL condition with '?' in place of every value; the values are appended to
    // `valores` in order. An empty selection gives "1=1".
    QString sql(const ResuelveCampo &resuelve, QVariantList &valores) const;
    // Every field the formula names, as "tabla.campo" in the order written.
    QStringList campos() const;
    const Nodo *raiz() const { return raiz_.get(); }

private:
    std::shared_ptr<const Nodo> raiz_;
};

} // namespace formula
