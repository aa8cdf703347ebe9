// Saved layouts: an INI file with the columns (order, width, visibility), the
// sort keys, the groups, the view and the look of the grid.
#include "views/rejilla_interna.h"

#include <QFileInfo>
#include <QSettings>
#include <QStackedWidget>
#include <algorithm>

using namespace rejilla_interna;

namespace {
QString nombre_orden(Orden o) { return o == Orden::Ascendente ? "ascendente" : "descendente"; }
Orden lee_orden(const QString &s) { return s == "descendente" ? Orden::Descendente : Orden::Ascendente; }

void guarda_claves(QSettings &ini, const QString &grupo, const QList<ClaveOrden> &claves, const Rejilla &r) {
    ini.beginWriteArray(grupo, int(claves.size()));
    for (int i = 0; i < claves.size(); ++i) {
        ini.setArrayIndex(i);
        ini.setValue("columna", r.columna(claves[i].columna).clave());
        ini.setValue("orden", nombre_orden(claves[i].orden));
    }
    ini.endArray();
}

QList<ClaveOrden> lee_claves(QSettings &ini, const QString &grupo, const Rejilla &r) {
    QList<ClaveOrden> claves;
    const int n = ini.beginReadArray(grupo);
    for (int i = 0; i < n; ++i) {
        ini.setArrayIndex(i);
        const int c = r.indice_columna(ini.value("columna").toString());
        if (c >= 0)
            claves.append({c, lee_orden(ini.value("orden").toString())});
    }
    ini.endArray();
    return claves;
}

QColor lee_color(QSettings &ini, const QString &clave, const QColor &defecto) {
    const QColor c(ini.value(clave).toString());
    return c.isValid() ? c : defecto;
}

QFont lee_fuente(QSettings &ini, const QString &clave, const QFont &defecto) {
    QFont f = defecto;
    const QString s = ini.value(clave).toString();
    if (!s.isEmpty() && !f.fromString(s))
        return defecto;
    return f;
}
} // namespace

bool Rejilla::guarda_diseno(const QString &fichero) const {
    QSettings ini(fichero, QSettings::IniFormat);
    ini.clear();
    ini.beginWriteArray("columnas", columnas());
    for (int i = 0; i < columnas(); ++i) {
        const ColumnaRejilla &c = columna(i);
        ini.setArrayIndex(i);
        ini.setValue("clave", c.clave());
        ini.setValue("posicion", c.posicion());
        ini.setValue("ancho", c.ancho());
        ini.setValue("visible", c.visible());
    }
    ini.endArray();
    guarda_claves(ini, "orden", d->orden, *this);
    guarda_claves(ini, "grupos", d->grupos, *this);
    ini.beginGroup("vista");
    ini.setValue("tarjetas", d->vista == VistaRejilla::Tarjetas);
    ini.setValue("ancho_tarjeta", d->ancho_tarjeta);
    ini.setValue("grupos_expandidos", d->grupos_expandidos);
    ini.endGroup();
    ini.beginGroup("formato");
    ini.setValue("fuente_cabecera", d->fuente_cab.toString());
    ini.setValue("color_cabecera", d->color_cab.name());
    ini.setValue("fuente_filas", d->fuente_filas.toString());
    ini.setValue("color_filas", d->color_filas.name());
    ini.setValue("fondo_impar", d->impar.name());
    ini.setValue("fondo_par", d->par.name());
    ini.setValue("fondo_cabecera", d->fondo_cab.name());
    ini.setValue("fuente_cabecera_tarjeta", d->fuente_cab_tarjeta.toString());
    ini.setValue("color_cabecera_tarjeta", d->color_cab_tarjeta.name());
    ini.setValue("fuente_cuerpo_tarjeta", d->fuente_cuerpo_tarjeta.toString());
    ini.setValue("color_cuerpo_tarjeta", d->color_cuerpo_tarjeta.name());
    ini.setValue("lineas", int(d->lineas));
    ini.setValue("ajuste_automatico", d->ajuste);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

bool Rejilla::carga_diseno(const QString &fichero) {
    if (!QFileInfo(fichero).isFile())
        return false;
    QSettings ini(fichero, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return false;

    struct Columna {
        int indice, posicion;
    };
    QList<Columna> lugares;
    const int n = ini.beginReadArray("columnas");
    for (int i = 0; i < n; ++i) {
        ini.setArrayIndex(i);
        const int c = indice_columna(ini.value("clave").toString());
        if (c < 0)
            continue;
        ColumnaRejilla &col = columna(c);
        bool ok = false;
        const int ancho = ini.value("ancho").toInt(&ok);
        if (ok && ancho > 0)
            col.fija_ancho(ancho);
        col.fija_visible(ini.value("visible", true).toBool());
        const int posicion = ini.value("posicion").toInt(&ok);
        if (ok && posicion > 0)
            lugares.append({c, posicion});
    }
    ini.endArray();
    std::sort(lugares.begin(), lugares.end(), [](const Columna &a, const Columna &b) { return a.posicion < b.posicion; });
    for (const Columna &l : lugares)
        columna(l.indice).fija_posicion(l.posicion);

    ini.beginGroup("formato");
    d->fuente_cab = lee_fuente(ini, "fuente_cabecera", d->fuente_cab);
    d->color_cab = lee_color(ini, "color_cabecera", d->color_cab);
    d->fuente_filas = lee_fuente(ini, "fuente_filas", d->fuente_filas);
    d->color_filas = lee_color(ini, "color_filas", d->color_filas);
    d->impar = lee_color(ini, "fondo_impar", d->impar);
    d->par = lee_color(ini, "fondo_par", d->par);
    d->fondo_cab = lee_color(ini, "fondo_cabecera", d->fondo_cab);
    d->fuente_cab_tarjeta = lee_fuente(ini, "fuente_cabecera_tarjeta", d->fuente_cab_tarjeta);
    d->color_cab_tarjeta = lee_color(ini, "color_cabecera_tarjeta", d->color_cab_tarjeta);
    d->fuente_cuerpo_tarjeta = lee_fuente(ini, "fuente_cuerpo_tarjeta", d->fuente_cuerpo_tarjeta);
    d->color_cuerpo_tarjeta = lee_color(ini, "color_cuerpo_tarjeta", d->color_cuerpo_tarjeta);
    const int lineas = ini.value("lineas", int(d->lineas)).toInt();
    if (lineas >= int(EstiloLinea::SinLineas) && lineas <= int(EstiloLinea::Solido))
        d->lineas = EstiloLinea(lineas);
    d->ajuste = ini.value("ajuste_automatico", d->ajuste).toBool();
    ini.endGroup();
    d->aplica_aspecto();

    ini.beginGroup("vista");
    d->ancho_tarjeta = std::clamp(ini.value("ancho_tarjeta", d->ancho_tarjeta).toInt(), 40, 4000);
    const bool tarjetas = ini.value("tarjetas", false).toBool();
    const bool expandidos = ini.value("grupos_expandidos", true).toBool();
    ini.endGroup();

    d->orden = lee_claves(ini, "orden", *this);
    d->grupos = lee_claves(ini, "grupos", *this);
    d->grupos_expandidos = expandidos;
    d->reordena_conservando();
    fija_vista(tarjetas ? VistaRejilla::Tarjetas : VistaRejilla::Tabla);
    return true;
}
