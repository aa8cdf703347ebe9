#pragma once
// Texts compared the way a person searches: without regard to case or accents
// ("GARCÍA" finds "garcia", "Muñoz" finds "munoz"). Used by the database's LIKE.

#include <QString>
#include <string>
#include <vector>

namespace plegado {

// Appends the folded code points of a UTF-8 text (invalid bytes become U+FFFD).
void pliega_utf8(const char *texto, int bytes, std::u32string &destino);

// The folded form of a text, as a QString.
QString pliega(const QString &texto);

// A LIKE pattern ('%' any run, '_' one character, an optional escape character),
// folded once and matched against folded texts.
class PatronLike {
public:
    PatronLike(const char *patron_utf8, int bytes, char32_t escape);
    bool coincide(const std::u32string &texto) const;
    bool coincide_utf8(const char *texto, int bytes) const;
    char32_t escape() const { return escape_; }

private:
    enum class Pieza : unsigned char { Literal, Cualquiera, Uno };
    std::u32string letras_;
    std::vector<Pieza> piezas_;
    char32_t escape_;
};

} // namespace plegado
