#pragma once
// The rows of a report's innermost sections held compactly (one text buffer for all their
// values) and written straight into the page, instead of one mustache map per row: on a long
// listing, building those maps, looking names up in them and freeing them took most of the
// time. What comes out is what the mustache renderer writes for the same rows, byte for
// byte; a section whose markup this writer cannot reproduce exactly keeps the maps.

#include <kainjow/mustache.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace informes::filas {

enum class Clase : std::uint8_t { Falso, Verdadero, Texto };

// The formatted values of one query's rows: for each row, one cell per column in `claves`.
struct Tabla {
    std::vector<std::string> claves;  // column names as the page names them
    std::string texto;                // the cells' texts one after another
    struct Celda {
        std::uint32_t inicio, largo;
        Clase clase;
    };
    std::vector<Celda> celdas;        // row by row
    std::uint32_t filas = 0;

    // Ends the cell whose text was appended to `texto` from `inicio` on (dropped unless Texto).
    void cierra_celda(std::size_t inicio, Clase clase);
};

class Molde;

// How the page writes the rows of the section `nombre` whose columns are `claves`; null when
// some place of the page needs the general renderer for it (a name of the row used as an
// object, a section of another query inside, a tag not alone on its line, ...).
std::shared_ptr<const Molde> compila(const std::string &pagina, const std::string &nombre,
                                     const std::vector<std::string> &claves);

// The page's data for a list of rows of `tabla` (their positions, in order): an empty list
// when there are none, as the general form gives, so that {{^nombre}} still shows.
kainjow::mustache::data lista(std::shared_ptr<const Molde> molde, std::shared_ptr<const Tabla> tabla,
                              std::vector<std::uint32_t> filas);

} // namespace informes::filas
