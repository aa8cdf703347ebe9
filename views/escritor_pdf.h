#pragma once
// A report written straight to a PDF file: each text as one run of glyph ids in a subset of
// its TrueType font, the shapes as paths, the pages compressed apart. A listing of thousands
// of pages comes out several times faster than painting it through QPdfWriter, which writes
// the position of every glyph apart.

#include <QString>

namespace informes {

class Documento;

// Writes `documento` to `fichero` (through a temporary file beside it, renamed at the end).
// False, with nothing written, when a font of the report cannot be embedded this way (one
// with PostScript outlines): the caller paints it through QPdfWriter instead. Throws
// ErrorInforme when the file cannot be created or written.
bool escribe_pdf(const Documento &documento, const QString &fichero);

} // namespace informes
