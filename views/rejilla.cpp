#include "views/rejilla.h"

#include "data/basedatos.h"

#include <QAbstractItemView>
#include <QVBoxLayout>
#include <vector>

namespace rejilla_interna {
struct Privado {
    std::vector<std::unique_ptr<ColumnaRejilla>> columnas;
    QString cadena, origen;
    QHash<QString, EstiloFila> estilos;
    QList<ClaveOrden> orden, grupos;
    VistaRejilla vista = VistaRejilla::Tabla;
    QPageLayout pagina;
    QString cabecera, pie, texto_caja;
    QFont fuente_cab, fuente_filas, fuente_cab_tarjeta, fuente_cuerpo_tarjeta;
    QColor color_cab, color_filas, impar, par, fondo_cab, color_cab_tarjeta, color_cuerpo_tarjeta;
    EstiloLinea lineas = EstiloLinea::Solido;
    int ancho_tarjeta = 200, columna_actual = 0;
    bool conserva = false, multi = false, nueva = false, borrar = false, editar = false, caja = false,
         alternos = false, cab_fila = false, ajuste = false, sombrea = true, repite = false, ajusta = false;
};
} // namespace rejilla_interna

using rejilla_interna::Privado;

ColumnaRejilla::ColumnaRejilla(Rejilla *r, int i, const QString &k, const QString &t, const QString &c)
    : rejilla_(r), indice_(i), clave_(k), titulo_(t), campo_(c) {}
void ColumnaRejilla::cambiada(bool) {}
void ColumnaRejilla::fija_titulo(const QString &t) { titulo_ = t; }
void ColumnaRejilla::fija_campo(const QString &c) { campo_ = c; }
int ColumnaRejilla::posicion() const { return indice_ + 1; }
void ColumnaRejilla::fija_posicion(int) {}
int ColumnaRejilla::ancho() const { return 100; }
void ColumnaRejilla::fija_ancho(int) {}
void ColumnaRejilla::fija_visible(bool si) { visible_ = si; }
void ColumnaRejilla::fija_alineacion(Qt::Alignment a) { alineacion_ = a; }
void ColumnaRejilla::fija_longitud_maxima(int n) { longitud_maxima_ = n; }
void ColumnaRejilla::fija_tipo_edicion(TipoEdicion t) { tipo_edicion_ = t; }
void ColumnaRejilla::fija_tipo_orden(TipoOrden t) { tipo_orden_ = t; tipo_orden_fijado_ = true; }
void ColumnaRejilla::fija_formato(Formato f) { formato_ = f; }
void ColumnaRejilla::fija_ordenable(bool si) { ordenable_ = si; }
void ColumnaRejilla::fija_agrupable(bool si) { agrupable_ = si; }
void ColumnaRejilla::limpia_lista() { lista_.clear(); indice_lista_.clear(); }
void ColumnaRejilla::agrega_valor(const QVariant &v, const QString &t) { lista_.append({v, t}); indice_lista_.insert(v.toString(), lista_.size() - 1); }
QString ColumnaRejilla::texto_de(const QVariant &v) const {
    auto it = indice_lista_.find(v.toString());
    return it == indice_lista_.end() ? v.toString() : lista_[*it].second;
}
void ColumnaRejilla::fija_lista_limitada(bool si) { lista_limitada_ = si; }

QVariant FormatoFila::valor(const QString &) const { return {}; }
QVariant FormatoFila::valor(int) const { return {}; }
void FormatoFila::fija_valor(const QString &, const QVariant &) {}
void FormatoFila::fija_estilo(const QString &n) { estilo_ = n; }
int FormatoFila::columna_grupo() const { return -1; }
double FormatoFila::suma(const QString &) const { return 0; }

Rejilla::Rejilla(QWidget *padre) : QWidget(padre), d(std::make_unique<Privado>()) { new QVBoxLayout(this); }
Rejilla::~Rejilla() = default;
void Rejilla::fija_cadena_conexion(const QString &c) { d->cadena = c; }
QString Rejilla::cadena_conexion() const { return d->cadena; }
void Rejilla::fija_origen(const QString &s) { d->origen = s; }
QString Rejilla::origen() const { return d->origen; }
void Rejilla::reenlaza() {}
void Rejilla::refresca() {}
bool Rejilla::conserva_orden() const { return d->conserva; }
void Rejilla::fija_conserva_orden(bool si) { d->conserva = si; }
QString Rejilla::tabla() const { return {}; }
QStringList Rejilla::campos() const { return {}; }
QVariant Rejilla::dato_campo(int, const QString &) const { return {}; }
int Rejilla::filas() const { return 0; }
int Rejilla::fila_actual() const { return 0; }
bool Rejilla::fija_fila_actual(int) { return false; }
bool Rejilla::mueve_primera() { return false; }
bool Rejilla::mueve_siguiente() { return false; }
int Rejilla::columna_actual() const { return d->columna_actual; }
void Rejilla::fija_columna_actual(int c) { d->columna_actual = c; }
QVariant Rejilla::valor(int) const { return {}; }
QVariant Rejilla::valor(const QString &) const { return {}; }
QString Rejilla::texto(int) const { return {}; }
QString Rejilla::texto(const QString &) const { return {}; }
void Rejilla::fija_valor(int, const QVariant &) {}
void Rejilla::fija_valor(const QString &, const QVariant &) {}
QVariant Rejilla::dato(int, int) const { return {}; }
QVariant Rejilla::dato(int, const QString &) const { return {}; }
QVariantList Rejilla::fila(int) const { return {}; }
bool Rejilla::guarda_fila() { return true; }
void Rejilla::cancela_edicion() {}
bool Rejilla::fila_cambiada() const { return false; }
int Rejilla::seleccionadas() const { return 0; }
QList<int> Rejilla::filas_seleccionadas() const { return {}; }
bool Rejilla::seleccionada(int) const { return false; }
void Rejilla::selecciona(int, bool) {}
void Rejilla::selecciona_todo() {}
void Rejilla::invierte_seleccion() {}
void Rejilla::limpia_seleccion() {}
bool Rejilla::borra_seleccionadas() { return false; }
ColumnaRejilla &Rejilla::agrega_columna(const QString &k, const QString &t, const QString &c) {
    d->columnas.push_back(std::unique_ptr<ColumnaRejilla>(new ColumnaRejilla(this, int(d->columnas.size()), k, t, c)));
    return *d->columnas.back();
}
void Rejilla::quita_columnas() { d->columnas.clear(); }
int Rejilla::columnas() const { return int(d->columnas.size()); }
ColumnaRejilla &Rejilla::columna(int i) {
    if (i < 0 || i >= columnas())
        throw bd::ErrorBD(3265, "No se encontro el elemento en la coleccion.");
    return *d->columnas[i];
}
const ColumnaRejilla &Rejilla::columna(int i) const { return const_cast<Rejilla *>(this)->columna(i); }
ColumnaRejilla &Rejilla::columna(const QString &k) { return columna(indice_columna(k)); }
const ColumnaRejilla &Rejilla::columna(const QString &k) const { return const_cast<Rejilla *>(this)->columna(k); }
int Rejilla::indice_columna(const QString &k) const {
    for (const auto &c : d->columnas)
        if (c->clave().compare(k, Qt::CaseInsensitive) == 0)
            return c->indice();
    return -1;
}
int Rejilla::columna_en(const QPoint &) const { return -1; }
void Rejilla::ajusta_columnas() {}
bool Rejilla::multiseleccion() const { return d->multi; }
void Rejilla::fija_multiseleccion(bool si) { d->multi = si; }
bool Rejilla::fila_nueva_visible() const { return d->nueva; }
void Rejilla::fija_fila_nueva(bool si) { d->nueva = si; }
bool Rejilla::permite_borrar() const { return d->borrar; }
void Rejilla::fija_permite_borrar(bool si) { d->borrar = si; }
bool Rejilla::permite_editar() const { return d->editar; }
void Rejilla::fija_permite_editar(bool si) { d->editar = si; }
bool Rejilla::caja_agrupar() const { return d->caja; }
void Rejilla::fija_caja_agrupar(bool si) { d->caja = si; }
QString Rejilla::texto_caja_agrupar() const { return d->texto_caja; }
void Rejilla::fija_texto_caja_agrupar(const QString &t) { d->texto_caja = t; }
bool Rejilla::colores_alternos() const { return d->alternos; }
void Rejilla::fija_colores_alternos(bool si) { d->alternos = si; }
bool Rejilla::cabeceras_fila() const { return d->cab_fila; }
void Rejilla::fija_cabeceras_fila(bool si) { d->cab_fila = si; }
void Rejilla::define_estilo(const QString &n, const EstiloFila &e) { d->estilos.insert(n, e); }
EstiloFila Rejilla::estilo(const QString &n) const { return d->estilos.value(n); }
void Rejilla::fija_navegador(const QString &) {}
QList<ClaveOrden> Rejilla::orden() const { return d->orden; }
void Rejilla::limpia_orden() { d->orden.clear(); }
void Rejilla::agrega_orden(int c, Orden o) { d->orden.append({c, o}); }
void Rejilla::fija_orden(const QList<ClaveOrden> &c) { d->orden = c; }
QList<ClaveOrden> Rejilla::grupos() const { return d->grupos; }
int Rejilla::num_grupos() const { return int(d->grupos.size()); }
ClaveOrden Rejilla::grupo(int n) const { return d->grupos.value(n); }
void Rejilla::limpia_grupos() { d->grupos.clear(); }
void Rejilla::agrega_grupo(int c, Orden o) { d->grupos.append({c, o}); }
void Rejilla::quita_grupo(int n) { if (n >= 0 && n < d->grupos.size()) d->grupos.removeAt(n); }
void Rejilla::fija_grupos(const QList<ClaveOrden> &g, bool) { d->grupos = g; }
bool Rejilla::cambia_grupos(const QList<ClaveOrden> &g, bool e) { bool c = false; Q_EMIT antes_de_agrupar(c); if (c) return false; fija_grupos(g, e); return true; }
void Rejilla::reagrupa() {}
void Rejilla::expande_todo() {}
void Rejilla::contrae_todo() {}
VistaRejilla Rejilla::vista() const { return d->vista; }
void Rejilla::fija_vista(VistaRejilla v) { d->vista = v; }
int Rejilla::ancho_tarjeta() const { return d->ancho_tarjeta; }
void Rejilla::fija_ancho_tarjeta(int p) { d->ancho_tarjeta = p; }
QFont Rejilla::fuente_cabecera() const { return d->fuente_cab; }
void Rejilla::fija_fuente_cabecera(const QFont &f) { d->fuente_cab = f; }
QColor Rejilla::color_cabecera() const { return d->color_cab; }
void Rejilla::fija_color_cabecera(const QColor &c) { d->color_cab = c; }
QFont Rejilla::fuente_filas() const { return d->fuente_filas; }
void Rejilla::fija_fuente_filas(const QFont &f) { d->fuente_filas = f; }
QColor Rejilla::color_filas() const { return d->color_filas; }
void Rejilla::fija_color_filas(const QColor &c) { d->color_filas = c; }
QColor Rejilla::fondo_impar() const { return d->impar; }
void Rejilla::fija_fondo_impar(const QColor &c) { d->impar = c; }
QColor Rejilla::fondo_par() const { return d->par; }
void Rejilla::fija_fondo_par(const QColor &c) { d->par = c; }
QColor Rejilla::fondo_cabecera() const { return d->fondo_cab; }
void Rejilla::fija_fondo_cabecera(const QColor &c) { d->fondo_cab = c; }
QFont Rejilla::fuente_cabecera_tarjeta() const { return d->fuente_cab_tarjeta; }
void Rejilla::fija_fuente_cabecera_tarjeta(const QFont &f) { d->fuente_cab_tarjeta = f; }
QColor Rejilla::color_cabecera_tarjeta() const { return d->color_cab_tarjeta; }
void Rejilla::fija_color_cabecera_tarjeta(const QColor &c) { d->color_cab_tarjeta = c; }
QFont Rejilla::fuente_cuerpo_tarjeta() const { return d->fuente_cuerpo_tarjeta; }
void Rejilla::fija_fuente_cuerpo_tarjeta(const QFont &f) { d->fuente_cuerpo_tarjeta = f; }
QColor Rejilla::color_cuerpo_tarjeta() const { return d->color_cuerpo_tarjeta; }
void Rejilla::fija_color_cuerpo_tarjeta(const QColor &c) { d->color_cuerpo_tarjeta = c; }
EstiloLinea Rejilla::lineas() const { return d->lineas; }
void Rejilla::fija_lineas(EstiloLinea e) { d->lineas = e; }
bool Rejilla::ajuste_automatico() const { return d->ajuste; }
void Rejilla::fija_ajuste_automatico(bool si) { d->ajuste = si; }
bool Rejilla::sombrea_grupos() const { return d->sombrea; }
void Rejilla::fija_sombrea_grupos(bool si) { d->sombrea = si; }
QPageLayout Rejilla::diseno_pagina() const { return d->pagina; }
void Rejilla::fija_diseno_pagina(const QPageLayout &p) { d->pagina = p; }
QString Rejilla::cabecera_pagina() const { return d->cabecera; }
void Rejilla::fija_cabecera_pagina(const QString &t) { d->cabecera = t; }
QString Rejilla::pie_pagina() const { return d->pie; }
void Rejilla::fija_pie_pagina(const QString &t) { d->pie = t; }
bool Rejilla::repite_cabeceras() const { return d->repite; }
void Rejilla::fija_repite_cabeceras(bool si) { d->repite = si; }
bool Rejilla::ajusta_a_pagina() const { return d->ajusta; }
void Rejilla::fija_ajusta_a_pagina(bool si) { d->ajusta = si; }
bool Rejilla::configura_pagina(QWidget *) { return false; }
int Rejilla::imprime(QPrinter *, bool) { return 0; }
void Rejilla::vista_previa(QPrintPreviewWidget *) {}
int Rejilla::filas_impresas() const { return 0; }
bool Rejilla::guarda_diseno(const QString &) const { return false; }
bool Rejilla::carga_diseno(const QString &) { return false; }
QAbstractItemModel *Rejilla::modelo() const { return nullptr; }
QAbstractItemView *Rejilla::vista_tabla() const { return nullptr; }
QAbstractItemView *Rejilla::vista_tarjetas() const { return nullptr; }
QWidget *Rejilla::caja_agrupar_widget() const { return nullptr; }
bool Rejilla::agrupa_desde_caja(int) { return false; }
