#pragma once
// Lays out the page markup of a report (the filled [pagina] section: texts,
// tables, blocks...; see docs/informes.md) into the pages of a Documento.

#include <QByteArray>
#include <memory>

namespace informes {

class Documento;
struct Plantilla;

// Throws ErrorInforme when the markup is not valid.
std::unique_ptr<Documento> maqueta(const QByteArray &marcado, const Plantilla &plantilla);

} // namespace informes
