#include "views/informe_filas.h"
#include "views/informe.h"

#include <QString>

#include <string_view>

namespace informes::filas {

namespace {

// A tag or a run of text of a mustache template, read as kainjow reads it.
struct Pieza {
    enum Tipo : std::uint8_t { Texto, Variable, SinEscapar, Abre, AbreInvertida, Cierra, Comentario, Parcial } tipo;
    std::string nombre;
    std::size_t inicio, fin;
};

bool blanco(char c) { return c == ' ' || c == '\t'; }

std::string recorta(std::string_view s) {
    auto espacio = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    std::size_t a = 0, b = s.size();
    while (a < b && espacio(s[a]))
        ++a;
    while (b > a && espacio(s[b - 1]))
        --b;
    return std::string(s.substr(a, b - a));
}

// False on what the general renderer alone handles or rejects: unclosed tags, delimiter changes.
bool trocea(std::string_view s, std::vector<Pieza> &r) {
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t j = s.find("{{", i);
        if (j == std::string_view::npos) {
            r.push_back({Pieza::Texto, {}, i, n});
            break;
        }
        if (j > i)
            r.push_back({Pieza::Texto, {}, i, j});
        std::size_t c = j + 2;
        const bool triple = j != n - 2 && s[c] == '{';
        if (triple)
            ++c;
        const std::size_t e = s.find(triple ? "}}}" : "}}", c);
        if (e == std::string_view::npos)
            return false;
        const std::string contenido = recorta(s.substr(c, e - c));
        Pieza p{Pieza::Variable, contenido, j, e + (triple ? 3 : 2)};
        if (!contenido.empty() && contenido[0] == '=')
            return false;
        if (triple) {
            p.tipo = Pieza::SinEscapar;
        } else if (!contenido.empty()) {
            switch (contenido[0]) {
            case '#': p.tipo = Pieza::Abre; break;
            case '^': p.tipo = Pieza::AbreInvertida; break;
            case '/': p.tipo = Pieza::Cierra; break;
            case '>': p.tipo = Pieza::Parcial; break;
            case '&': p.tipo = Pieza::SinEscapar; break;
            case '!': p.tipo = Pieza::Comentario; break;
            default: break;
            }
            if (p.tipo != Pieza::Variable)
                p.nombre = recorta(std::string_view(contenido).substr(1));
        }
        r.push_back(std::move(p));
        i = e + (triple ? 3 : 2);
    }
    return true;
}

struct Nodo {
    Pieza pieza;
    std::size_t cierre_inicio = 0, cierre_fin = 0;  // of a section's closing tag
    std::vector<Nodo> hijos;
};

bool arbol(const std::vector<Pieza> &piezas, std::vector<Nodo> &raiz) {
    std::vector<Nodo *> pila;
    auto destino = [&]() -> std::vector<Nodo> & { return pila.empty() ? raiz : pila.back()->hijos; };
    for (const Pieza &p : piezas) {
        if (p.tipo == Pieza::Cierra) {
            if (pila.empty() || pila.back()->pieza.nombre != p.nombre)
                return false;
            pila.back()->cierre_inicio = p.inicio;
            pila.back()->cierre_fin = p.fin;
            pila.pop_back();
            continue;
        }
        destino().push_back({p, 0, 0, {}});
        if (p.tipo == Pieza::Abre || p.tipo == Pieza::AbreInvertida)
            pila.push_back(&destino().back());
    }
    return pila.empty();
}

// One step of a compiled section: text, a line end, a value of the row or of the rows around,
// or a section on a value of the row (its steps follow it, up to `fin`).
struct Paso {
    enum Tipo : std::uint8_t { Literal, Salto, Columna, Numero, Fuera, Seccion, Invertida } tipo;
    bool escapa = true;
    std::uint32_t indice = 0;  // column, or outer value
    std::uint32_t fin = 0;     // of a section's steps
    std::string texto;         // literal
};

// The index of a section on the row's number, which is always shown.
constexpr std::uint32_t kNumero = UINT32_MAX;

} // namespace

// The compiled forms of the places where the page opens the section.
class Molde {
public:
    struct Cuerpo {
        std::string texto;          // as the renderer hands it over
        std::size_t sangria = 0;    // blanks before the opening tag on its line
        std::vector<Paso> pasos;    // the lines between the opening and the closing tag
        std::vector<std::string> fuera;  // tags of the values taken from the rows around
    };
    std::vector<Cuerpo> cuerpos;
    std::vector<std::string> claves;

    std::string escribe(const std::string &texto, const kainjow::mustache::renderer &r, const Tabla &t,
                        const std::vector<std::uint32_t> &filas) const;

    bool compila_cuerpo(const std::string &texto, std::size_t sangria);

private:
    enum class Nombre { Columna, Numero, Fuera, Imposible };
    Nombre resuelve(const std::string &nombre, std::uint32_t &columna) const;
    bool compila_nodos(const std::string &texto, const std::vector<Nodo> &nodos, Cuerpo &c) const;
};

Molde::Nombre Molde::resuelve(const std::string &nombre, std::uint32_t &columna) const {
    if (nombre == ".")
        return Nombre::Imposible;
    const std::size_t punto = nombre.find('.');
    const std::string primero = nombre.substr(0, punto);
    // the row's number is set after its columns and wins over a column of that name
    bool en_fila = primero == "_n";
    for (std::size_t i = claves.size(); !en_fila && i-- > 0;)
        if (claves[i] == primero) {
            en_fila = true;
            columna = std::uint32_t(i);
        }
    if (punto != std::string::npos)
        return en_fila ? Nombre::Imposible : Nombre::Fuera;
    if (!en_fila)
        return Nombre::Fuera;
    return primero == "_n" ? Nombre::Numero : Nombre::Columna;
}

bool Molde::compila_nodos(const std::string &texto, const std::vector<Nodo> &nodos, Cuerpo &c) const {
    for (const Nodo &n : nodos) {
        const Pieza &p = n.pieza;
        switch (p.tipo) {
        case Pieza::Texto:
            for (std::size_t i = p.inicio; i < p.fin;) {
                const std::size_t salto = texto.find('\n', i);
                const std::size_t hasta = salto == std::string::npos || salto >= p.fin ? p.fin : salto;
                if (hasta > i)
                    c.pasos.push_back({Paso::Literal, true, 0, 0, texto.substr(i, hasta - i)});
                if (hasta < p.fin)
                    c.pasos.push_back({Paso::Salto, true, 0, 0, {}});
                i = hasta + (hasta < p.fin ? 1 : 0);
            }
            break;
        case Pieza::Variable:
        case Pieza::SinEscapar: {
            std::uint32_t col = 0;
            const bool escapa = p.tipo == Pieza::Variable;
            switch (resuelve(p.nombre, col)) {
            case Nombre::Imposible:
                return false;
            case Nombre::Columna:
                c.pasos.push_back({Paso::Columna, escapa, col, 0, {}});
                break;
            case Nombre::Numero:
                c.pasos.push_back({Paso::Numero, escapa, 0, 0, {}});
                break;
            case Nombre::Fuera:
                c.pasos.push_back({Paso::Fuera, escapa, std::uint32_t(c.fuera.size()), 0, {}});
                c.fuera.push_back((escapa ? "{{" : "{{&") + p.nombre + "}}");
                break;
            }
            break;
        }
        case Pieza::Abre:
        case Pieza::AbreInvertida: {
            std::uint32_t col = 0;
            const Nombre nombre = resuelve(p.nombre, col);
            if (nombre != Nombre::Columna && nombre != Nombre::Numero)
                return false;
            const std::size_t k = c.pasos.size();
            c.pasos.push_back({p.tipo == Pieza::Abre ? Paso::Seccion : Paso::Invertida, true,
                               nombre == Nombre::Numero ? kNumero : col, 0, {}});
            if (!compila_nodos(texto, n.hijos, c))
                return false;
            c.pasos[k].fin = std::uint32_t(c.pasos.size());
            break;
        }
        case Pieza::Comentario:
            break;
        case Pieza::Cierra:
        case Pieza::Parcial:
            return false;
        }
    }
    return true;
}

// The section's text must be: blanks, a line end, whole lines, blanks; the first of those
// lines must show text outside any section and start with the blanks that stood before the
// opening tag. Then the renderer's output for the rows is those lines for each row, with the
// opening and closing tags' lines left out, which is what this writes.
bool Molde::compila_cuerpo(const std::string &texto, std::size_t sangria) {
    if (texto.find('\r') != std::string::npos)
        return false;
    const std::size_t a = texto.find('\n');
    const std::size_t b = texto.rfind('\n');
    if (a == std::string::npos || b == a)
        return false;
    for (std::size_t i = 0; i < a; ++i)
        if (!blanco(texto[i]))
            return false;
    for (std::size_t i = b + 1; i < texto.size(); ++i)
        if (!blanco(texto[i]))
            return false;
    const std::string dentro = texto.substr(a + 1, b - a);
    std::vector<Pieza> piezas;
    std::vector<Nodo> nodos;
    if (!trocea(dentro, piezas) || !arbol(piezas, nodos))
        return false;
    Cuerpo c;
    c.texto = texto;
    c.sangria = sangria;
    if (!compila_nodos(dentro, nodos, c))
        return false;
    // the first line: what it starts with, and whether it shows text of its own
    std::string inicio;
    bool con_texto = false, al_principio = true;
    for (std::size_t k = 0; k < c.pasos.size() && c.pasos[k].tipo != Paso::Salto;) {
        const Paso &p = c.pasos[k];
        if (p.tipo == Paso::Literal) {
            if (al_principio)
                inicio += p.texto;
            for (char ch : p.texto)
                con_texto = con_texto || !blanco(ch);
        } else {
            al_principio = false;
        }
        k = (p.tipo == Paso::Seccion || p.tipo == Paso::Invertida) ? p.fin : k + 1;
    }
    if (!con_texto || inicio.compare(0, sangria, std::string(sangria, ' ')) != 0)
        return false;
    cuerpos.push_back(std::move(c));
    return true;
}

namespace {

void escapa(std::string &r, const char *p, std::size_t n) {
    std::size_t desde = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char *sustituto;
        switch (p[i]) {
        case '&': sustituto = "&amp;"; break;
        case '<': sustituto = "&lt;"; break;
        case '>': sustituto = "&gt;"; break;
        case '"': sustituto = "&quot;"; break;
        case '\'': sustituto = "&apos;"; break;
        default: continue;
        }
        r.append(p + desde, i - desde);
        r.append(sustituto);
        desde = i + 1;
    }
    r.append(p + desde, n - desde);
}

// Writes one row as the renderer does: a line that held a section tag and shows only blanks
// is left out.
struct Escritor {
    std::string &r;
    const Tabla &t;
    const std::vector<std::string> &fuera;
    const Tabla::Celda *fila;
    std::string numero;
    std::size_t linea = 0;
    bool marca = false;

    bool cierta(const Paso &p) const {
        return p.indice == kNumero || fila[p.indice].clase != Clase::Falso;
    }

    void escribe(const std::vector<Paso> &pasos, std::size_t desde, std::size_t hasta) {
        for (std::size_t k = desde; k < hasta;) {
            const Paso &p = pasos[k];
            switch (p.tipo) {
            case Paso::Literal:
                r += p.texto;
                break;
            case Paso::Salto: {
                bool vacia = marca;
                for (std::size_t i = linea; vacia && i < r.size(); ++i)
                    vacia = blanco(r[i]);
                if (vacia)
                    r.resize(linea);
                else
                    r += '\n';
                linea = r.size();
                marca = false;
                break;
            }
            case Paso::Columna: {
                const Tabla::Celda &c = fila[p.indice];
                if (c.clase == Clase::Texto) {
                    if (p.escapa)
                        escapa(r, t.texto.data() + c.inicio, c.largo);
                    else
                        r.append(t.texto, c.inicio, c.largo);
                }
                break;
            }
            case Paso::Numero:
                r += numero;
                break;
            case Paso::Fuera:
                r += fuera[p.indice];
                break;
            case Paso::Seccion:
            case Paso::Invertida:
                if (cierta(p) == (p.tipo == Paso::Seccion)) {
                    marca = true;
                    escribe(pasos, k + 1, p.fin);
                    marca = true;
                }
                k = p.fin;
                continue;
            }
            ++k;
        }
    }
};

} // namespace

std::string Molde::escribe(const std::string &texto, const kainjow::mustache::renderer &r, const Tabla &t,
                           const std::vector<std::uint32_t> &filas) const {
    const Cuerpo *c = nullptr;
    for (const Cuerpo &cu : cuerpos)
        if (cu.texto == texto)
            c = &cu;
    if (!c)
        throw ErrorInforme("La sección de filas de la página no se puede escribir.");
    // the values from the rows around are the same for every row
    std::vector<std::string> fuera;
    fuera.reserve(c->fuera.size());
    for (const std::string &etiqueta : c->fuera)
        fuera.push_back(r(etiqueta, false));
    std::string salida;
    Escritor e{salida, t, fuera, nullptr, {}};
    const std::size_t columnas = t.claves.size();
    for (std::size_t i = 0; i < filas.size(); ++i) {
        e.fila = t.celdas.data() + std::size_t(filas[i]) * columnas;
        e.numero = std::to_string(i + 1);
        e.escribe(c->pasos, 0, c->pasos.size());
    }
    // the blanks before the opening tag and the line end after the closing one are the page's
    salida.erase(0, c->sangria);
    salida.pop_back();
    return salida;
}

void Tabla::cierra_celda(std::size_t inicio, Clase clase) {
    if (clase != Clase::Texto)
        texto.resize(inicio);
    if (texto.size() > UINT32_MAX)
        throw ErrorInforme("El informe es demasiado grande.");
    celdas.push_back({std::uint32_t(inicio), std::uint32_t(texto.size() - inicio), clase});
}

std::shared_ptr<const Molde> compila(const std::string &pagina, const std::string &nombre,
                                     const std::vector<std::string> &claves) {
    std::vector<Pieza> piezas;
    std::vector<Nodo> nodos;
    if (!trocea(pagina, piezas) || !arbol(piezas, nodos))
        return nullptr;
    auto molde = std::make_shared<Molde>();
    molde->claves = claves;
    // every place that names the list: sections alone on their lines, outside the lambdas
    bool bien = true;
    auto recorre = [&](auto &&self, const std::vector<Nodo> &lista, bool en_lambda) -> void {
        for (const Nodo &n : lista) {
            const Pieza &p = n.pieza;
            if (p.tipo == Pieza::Parcial)
                bien = false;
            const std::string primero = p.nombre.substr(0, p.nombre.find('.'));
            if (p.tipo != Pieza::Texto && p.tipo != Pieza::Comentario && primero == nombre) {
                if (p.tipo != Pieza::Abre && p.tipo != Pieza::AbreInvertida)
                    bien = false;
                else if (p.nombre != nombre || en_lambda)
                    bien = false;
                else if (p.tipo == Pieza::Abre) {
                    std::size_t k = p.inicio;
                    while (k > 0 && blanco(pagina[k - 1]))
                        --k;
                    const bool solo = (k == 0 || pagina[k - 1] == '\n') && n.cierre_fin < pagina.size() &&
                                      pagina[n.cierre_fin] == '\n';
                    bien = bien && solo &&
                           molde->compila_cuerpo(pagina.substr(p.fin, n.cierre_inicio - p.fin), p.inicio - k);
                    if (bien && pagina.compare(k, p.inicio - k, std::string(p.inicio - k, ' ')) != 0)
                        bien = false;
                }
            }
            self(self, n.hijos, en_lambda || p.nombre == "plural");
        }
    };
    recorre(recorre, nodos, false);
    return bien ? molde : nullptr;
}

kainjow::mustache::data lista(std::shared_ptr<const Molde> molde, std::shared_ptr<const Tabla> tabla,
                              std::vector<std::uint32_t> filas) {
    using Dato = kainjow::mustache::data;
    if (filas.empty())
        return Dato(Dato::type::list);
    auto f = std::make_shared<const std::vector<std::uint32_t>>(std::move(filas));
    return Dato(kainjow::mustache::lambda2(
        [molde = std::move(molde), tabla = std::move(tabla), f = std::move(f)](
            const std::string &texto, const kainjow::mustache::renderer &r) {
            return molde->escribe(texto, r, *tabla, *f);
        }));
}

} // namespace informes::filas
