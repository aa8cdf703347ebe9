#include "views/rejilla.h"

#include "views/rejilla_interna.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

using namespace rejilla_interna;

namespace {
// A quick bind shows this many rows at once, more than a screen holds...
constexpr int kPrimerasFilas = 200;
// ...and reads the rest once the keys have stopped for this long (ms).
constexpr int kPausaCompletar = 300;

[[noreturn]] void sin_elemento(const QString &que) {
    throw bd::ErrorBD(3265, QString("No se encontró el elemento '%1' en la colección.").arg(que));
}
} // namespace

// ====================================================================== ColumnaRejilla

ColumnaRejilla::ColumnaRejilla(Rejilla *r, int i, const QString &k, const QString &t, const QString &c)
    : rejilla_(r), indice_(i), clave_(k), titulo_(t), campo_(c) {}

void ColumnaRejilla::cambiada(bool estructura) {
    Privado *d = rejilla_->d.get();
    if (estructura) {
        d->olvida_formatos();
        d->reordena_conservando();
    } else {
        d->modelo->cabecera_cambiada();
        d->tabla_vista->viewport()->update();
        d->tarjetas->viewport()->update();
    }
}

void ColumnaRejilla::fija_titulo(const QString &t) {
    titulo_ = t;
    cambiada(false);
    rejilla_->d->caja_agrupar->actualiza();
}

void ColumnaRejilla::fija_campo(const QString &c) {
    campo_ = c;
    cambiada(true);
}

int ColumnaRejilla::posicion() const { return rejilla_->d->tabla_vista->header()->visualIndex(indice_) + 1; }

void ColumnaRejilla::fija_posicion(int p) {
    QHeaderView *h = rejilla_->d->tabla_vista->header();
    const int destino = std::clamp(p - 1, 0, h->count() - 1);
    const int desde = h->visualIndex(indice_);
    if (desde >= 0 && desde != destino)
        h->moveSection(desde, destino);
    rejilla_->d->tarjetas->viewport()->update();
}

int ColumnaRejilla::ancho() const { return ancho_; }

void ColumnaRejilla::fija_ancho(int pixeles) {
    ancho_ = std::max(1, pixeles);
    if (visible_) {
        Privado *d = rejilla_->d.get();
        d->aplicando = true;
        d->tabla_vista->header()->resizeSection(indice_, ancho_);
        d->aplicando = false;
    }
}

void ColumnaRejilla::fija_visible(bool si) {
    visible_ = si;
    Privado *d = rejilla_->d.get();
    d->aplicando = true;
    d->tabla_vista->setColumnHidden(indice_, !si);
    if (si)
        d->tabla_vista->header()->resizeSection(indice_, ancho_);
    d->aplicando = false;
    d->modelo_tarjetas->recarga();
}

void ColumnaRejilla::fija_alineacion(Qt::Alignment a) {
    alineacion_ = a;
    cambiada(false);
}

void ColumnaRejilla::fija_longitud_maxima(int n) { longitud_maxima_ = std::max(0, n); }

void ColumnaRejilla::fija_tipo_edicion(TipoEdicion t) {
    tipo_edicion_ = t;
    cambiada(false);
}

void ColumnaRejilla::fija_tipo_orden(TipoOrden t) {
    tipo_orden_ = t;
    tipo_orden_fijado_ = true;
}

void ColumnaRejilla::fija_formato(Formato f) {
    formato_ = f;
    cambiada(false);
}

void ColumnaRejilla::fija_ordenable(bool si) { ordenable_ = si; }
void ColumnaRejilla::fija_agrupable(bool si) { agrupable_ = si; }

void ColumnaRejilla::limpia_lista() {
    lista_.clear();
    indice_lista_.clear();
    cambiada(false);
}

void ColumnaRejilla::agrega_valor(const QVariant &valor, const QString &texto) { agrega_valores({{valor, texto}}); }

void ColumnaRejilla::reserva_lista(qsizetype valores) {
    lista_.reserve(valores);
    indice_lista_.reserve(valores);
}

void ColumnaRejilla::agrega_valores(const QList<QPair<QVariant, QString>> &valores) {
    for (const auto &v : valores) {
        lista_.append(v);
        indice_lista_.insert(v.first.toString(), int(lista_.size()) - 1);
    }
    rejilla_->d->tabla_vista->viewport()->update();
}

QString ColumnaRejilla::texto_de(const QVariant &valor) const {
    auto it = indice_lista_.constFind(valor.toString());
    if (it == indice_lista_.constEnd())
        return valor.toString();
    return lista_[*it].second;
}

void ColumnaRejilla::fija_lista_limitada(bool si) { lista_limitada_ = si; }

// ====================================================================== FormatoFila

QVariant FormatoFila::valor(int columna) const {
    if (es_grupo_ || !rejilla_)
        return {};
    const Privado *d = rejilla_->d.get();
    if (columna < 0 || columna >= int(d->columnas.size()))
        return {};
    if (d->campo_de_columna(columna) < 0)
        return sin_ligar_ ? sin_ligar_->value(columna) : QVariant();
    return d->valor_fuente(fuente_, columna);
}

QVariant FormatoFila::valor(const QString &clave) const {
    if (es_grupo_ || !rejilla_)
        return {};
    const Privado *d = rejilla_->d.get();
    const int c = rejilla_->indice_columna(clave);
    if (c >= 0)
        return valor(c);
    const int f = d->campo(clave);
    if (f < 0)
        sin_elemento(clave);
    if (fuente_ == d->fila_editada && !d->buffer.isEmpty())
        return d->buffer[f];
    return d->datos.valor(fuente_, f);
}

void FormatoFila::fija_valor(const QString &clave, const QVariant &v) {
    if (es_grupo_ || !rejilla_ || !sin_ligar_)
        return;
    const int c = rejilla_->indice_columna(clave);
    if (c < 0)
        sin_elemento(clave);
    if (!rejilla_->d->columnas[c]->ligada())
        sin_ligar_->insert(c, v);
}

void FormatoFila::fija_estilo(const QString &nombre) { estilo_ = nombre; }

int FormatoFila::columna_grupo() const {
    if (!es_grupo_ || !rejilla_)
        return -1;
    return rejilla_->d->grupos.value(nivel_).columna;
}

double FormatoFila::suma(const QString &clave) const {
    if (!es_grupo_ || !rejilla_)
        return 0;
    const Privado *d = rejilla_->d.get();
    const int c = rejilla_->indice_columna(clave);
    const int f = c >= 0 ? -1 : d->campo(clave);
    if (c < 0 && f < 0)
        sin_elemento(clave);
    qint64 centimos = 0;
    double resto = 0;
    for (int p = inicio_; p < fin_; ++p) {
        const int fuente = d->orden_filas[p];
        const QVariant v = c >= 0 ? d->valor_fuente(fuente, c) : d->datos.valor(fuente, f);
        if (v.isNull())
            continue;
        bool ok = false;
        double x = v.toDouble(&ok);
        if (!ok)
            x = QString(v.toString()).replace(',', '.').toDouble(&ok);
        if (ok) {
            // Amounts add up in cents so that a group's total is exact.
            const double c100 = x * 100.0;
            const double redondo = std::round(c100);
            if (std::fabs(c100 - redondo) < 1e-6)
                centimos += qint64(redondo);
            else
                resto += x;
        }
    }
    return double(centimos) / 100.0 + resto;
}

// ====================================================================== Rejilla

Rejilla::Rejilla(QWidget *padre) : QWidget(padre), d(std::make_unique<Privado>(this)) {
    d->fuente_cab = d->fuente_filas = d->fuente_cuerpo_tarjeta = font();
    d->fuente_cab_tarjeta = font();
    d->fuente_cab_tarjeta.setBold(true);
    d->color_cab = QColor(Qt::black);
    d->color_filas = QColor(Qt::black);
    d->impar = QColor(Qt::white);
    d->par = QColor(235, 242, 250);
    d->fondo_cab = QColor(230, 230, 230);
    d->color_cab_tarjeta = QColor(0, 0, 128);
    d->color_cuerpo_tarjeta = QColor(Qt::black);
    d->pagina = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                            QPageLayout::Millimeter);

    d->modelo = new Modelo(d.get(), this);
    d->completar = new QTimer(this);
    d->completar->setSingleShot(true);
    d->completar->setInterval(kPausaCompletar);
    connect(d->completar, &QTimer::timeout, this, [this] { d->empieza_resto(); });
    d->caja_agrupar = new CajaAgrupar(d.get(), this);
    d->caja_agrupar->setVisible(false);
    d->pila = new QStackedWidget(this);
    d->tabla_vista = new Tabla(d.get(), d->pila);
    d->tabla_vista->setModel(d->modelo);
    // the rows a quick bind left unread are wanted once the view reaches the end of the others
    connect(d->tabla_vista->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (d->incompleta && v == d->tabla_vista->verticalScrollBar()->maximum())
            d->completa();
    });
    auto *anterior = d->tabla_vista->selectionModel();
    d->seleccion = new Seleccion(d.get(), d->modelo, this);
    d->tabla_vista->setSelectionModel(d->seleccion);
    delete anterior;
    d->modelo_tarjetas = new ModeloTarjetas(d.get(), this);
    d->tarjetas = new Tarjetas(d.get(), d->pila);
    d->tarjetas->setModel(d->modelo_tarjetas);
    d->pila->addWidget(d->tabla_vista);
    d->pila->addWidget(d->tarjetas);

    d->barra_navegador = new QWidget(this);
    auto *capa_nav = new QHBoxLayout(d->barra_navegador);
    capa_nav->setContentsMargins(2, 0, 2, 0);
    auto boton = [&](const QString &texto, auto accion) {
        auto *b = new QToolButton(d->barra_navegador);
        b->setText(texto);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, accion);
        capa_nav->addWidget(b);
    };
    boton("|<", [this] { mueve_primera(); });
    boton("<", [this] { if (fila_actual() > 1) fija_fila_actual(fila_actual() - 1); });
    d->texto_navegador = new QLabel(d->barra_navegador);
    d->texto_navegador->setObjectName("lblNavegador");
    capa_nav->addWidget(d->texto_navegador);
    boton(">", [this] { mueve_siguiente(); });
    boton(">|", [this] { if (filas() > 0) fija_fila_actual(filas()); });
    capa_nav->addStretch();
    d->barra_navegador->setVisible(false);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(d->caja_agrupar);
    capa->addWidget(d->pila, 1);
    capa->addWidget(d->barra_navegador);

    connect(d->seleccion, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &actual, const QModelIndex &previo) {
                const int antes = d->fila_de_indice(previo);
                const int ahora = d->fila_de_indice(actual);
                if (actual.isValid())
                    d->columna_actual = actual.column();
                d->tabla_vista->viewport()->update();
                d->actualiza_navegador();
                if (antes != ahora) {
                    if (ahora > 0)
                        d->tarjetas->setCurrentIndex(d->modelo_tarjetas->index(ahora - 1, 0));
                    Q_EMIT fila_actual_cambiada(antes);
                }
            });
    connect(d->seleccion, &QItemSelectionModel::selectionChanged, this, [this] { Q_EMIT seleccion_cambiada(); });
    QHeaderView *cab = d->tabla_vista->header();
    connect(cab, &QHeaderView::sectionClicked, this, [this](int seccion) {
        Q_EMIT cabecera_pulsada(seccion);
        // The header flips its arrow on a click; it shows the grid's sort, whatever the screen did.
        d->muestra_indicador_orden();
    });
    connect(cab, &QHeaderView::sectionResized, this, [this](int seccion, int, int nuevo) {
        if (!d->aplicando && nuevo > 0 && seccion < int(d->columnas.size()))
            d->columnas[seccion]->ancho_ = nuevo;
    });
    connect(cab, &QHeaderView::sectionMoved, this, [this] { d->tarjetas->viewport()->update(); });
    auto marca = [this](const QModelIndex &i, bool expandido) {
        if (const Nodo *n = d->modelo->nodo(i))
            const_cast<Nodo *>(n)->expandido = expandido;
    };
    connect(d->tabla_vista, &QTreeView::expanded, this, [marca](const QModelIndex &i) { marca(i, true); });
    connect(d->tabla_vista, &QTreeView::collapsed, this, [marca](const QModelIndex &i) { marca(i, false); });

    d->aplica_aspecto();
    d->caja_agrupar->actualiza();
}

Rejilla::~Rejilla() {
    // no reading thread outlives the grid it reads for
    d->cancela_resto();
    d->retiradas.clear();
    // The views and models go before the rows they show.
    delete d->pila;
    delete d->caja_agrupar;
    delete d->modelo_tarjetas;
    delete d->seleccion;
    delete d->modelo;
}

// ---------------------------------------------------------------- binding

void Rejilla::fija_cadena_conexion(const QString &cadena) { d->cadena = cadena; }
QString Rejilla::cadena_conexion() const { return d->cadena; }
void Rejilla::fija_origen(const QString &sql) { d->origen = sql; }
QString Rejilla::origen() const { return d->origen; }

void Rejilla::reenlaza() { enlaza_filas(0); }

void Rejilla::reenlaza_rapido() {
    // sorted or grouped rows need all of them before the first can be shown
    const bool ordenada = d->conserva_orden && !d->orden.isEmpty();
    if (ordenada || !d->grupos.isEmpty() || d->permite_editar || d->fila_nueva) {
        enlaza_filas(0);
        return;
    }
    enlaza_filas(kPrimerasFilas);
    if (d->incompleta)
        d->completar->start();
}

void Rejilla::enlaza_filas(int limite) {
    d->completar->stop();
    if (d->editor)
        d->tabla_vista->cierra_editor();
    const int antes = fila_actual();
    d->fila_editada = -2;
    d->buffer.clear();
    d->cambiados.clear();
    d->nueva_sin_ligar.clear();
    d->modelo->empieza_cambio();
    try {
        d->carga(d->origen, limite);
    } catch (const bd::ErrorBD &) {
        d->datos = FilasRejilla();
        d->ids.clear();
        d->olvida_formatos();
        d->ordena();
        d->modelo->termina_cambio();
        d->tras_reinicio();
        throw;
    }
    if (d->columnas.empty())
        for (const QString &campo : d->campos) {
            const int i = int(d->columnas.size());
            d->columnas.push_back(std::unique_ptr<ColumnaRejilla>(new ColumnaRejilla(this, i, campo, campo, campo)));
        }
    d->infiere_tipos();
    if (!d->conserva_orden)
        d->orden.clear();
    d->olvida_formatos();
    d->ordena();
    d->modelo->termina_cambio();
    d->tras_reinicio();
    if (d->ajuste)
        d->ajusta_anchos();
    int fila = antes;
    if (fila == 0 || fila > d->filas())
        fila = d->filas() > 0 ? (fila > d->filas() ? d->filas() : 1) : 0;
    if (fila == FilaNueva && !d->fila_nueva)
        fila = d->filas() > 0 ? 1 : 0;
    if (fila != 0)
        fija_fila_actual(fila);
}

void Rejilla::refresca() {
    d->olvida_formatos();
    d->tabla_vista->viewport()->update();
    d->tarjetas->viewport()->update();
}

bool Rejilla::conserva_orden() const { return d->conserva_orden; }
void Rejilla::fija_conserva_orden(bool si) { d->conserva_orden = si; }
QString Rejilla::tabla() const { return d->tabla; }
QStringList Rejilla::campos() const { return d->campos; }

QVariant Rejilla::dato_campo(int fila, const QString &campo) const {
    if (fila > d->filas())
        d->completa();
    const int f = d->campo(campo);
    if (f < 0)
        sin_elemento(campo);
    if (fila == FilaNueva)
        return d->fila_editada == -1 && !d->buffer.isEmpty() ? d->buffer[f] : QVariant();
    const int fuente = d->fuente_de(fila);
    if (fuente < 0)
        return {};
    if (fuente == d->fila_editada && !d->buffer.isEmpty())
        return d->buffer[f];
    return d->datos.valor(fuente, f);
}

// ---------------------------------------------------------------- rows

int Rejilla::filas() const {
    d->completa();
    return d->filas();
}

int Rejilla::filas_leidas() const { return d->filas(); }

int Rejilla::fila_actual() const { return d->fila_de_indice(d->seleccion->currentIndex()); }

bool Rejilla::fija_fila_actual(int fila) {
    if (fila > d->filas())
        d->completa();
    const QModelIndex i = d->indice_de_fila(fila, columna_actual());
    if (!i.isValid())
        return false;
    if (fila_actual() != fila)
        d->seleccion->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (fila_actual() != fila)
        return false;
    d->tabla_vista->scrollTo(d->seleccion->currentIndex());
    return true;
}

bool Rejilla::mueve_primera() { return fija_fila_actual(1); }

bool Rejilla::mueve_siguiente() {
    const int f = fila_actual();
    return fija_fila_actual(f == FilaNueva ? 1 : f + 1);
}

int Rejilla::columna_actual() const {
    const QModelIndex i = d->seleccion->currentIndex();
    if (i.isValid())
        return i.column();
    return std::clamp(d->columna_actual, 0, std::max(0, columnas() - 1));
}

void Rejilla::fija_columna_actual(int columna) {
    if (columna < 0 || columna >= columnas())
        return;
    d->columna_actual = columna;
    const QModelIndex i = d->seleccion->currentIndex();
    if (i.isValid() && i.column() != columna)
        d->seleccion->setCurrentIndex(i.siblingAtColumn(columna), QItemSelectionModel::NoUpdate);
}

QVariant Rejilla::valor(int columna) const { return dato(fila_actual(), columna); }

QVariant Rejilla::valor(const QString &clave) const { return dato(fila_actual(), clave); }

QString Rejilla::texto(int columna) const {
    if (columna < 0 || columna >= columnas())
        sin_elemento(QString::number(columna));
    return d->texto_celda(columna, valor(columna));
}

QString Rejilla::texto(const QString &clave) const {
    const int c = indice_columna(clave);
    if (c < 0)
        sin_elemento(clave);
    return texto(c);
}

void Rejilla::fija_valor(int columna, const QVariant &v) {
    if (columna < 0 || columna >= columnas())
        sin_elemento(QString::number(columna));
    d->fija_celda(fila_actual(), columna, v, false);
}

void Rejilla::fija_valor(const QString &clave, const QVariant &v) {
    const int c = indice_columna(clave);
    if (c >= 0) {
        fija_valor(c, v);
        return;
    }
    const int f = d->campo(clave);
    if (f < 0)
        sin_elemento(clave);
    const int fila = fila_actual();
    const int fuente = fila == FilaNueva ? -1 : d->fuente_de(fila);
    if (fila == 0 || (fila != FilaNueva && fuente < 0))
        return;
    if (d->fila_editada != -2 && d->fila_editada != fuente)
        return;
    d->asegura_buffer(fuente);
    d->buffer[f] = v;
    d->cambiados[f] = true;
}

QVariant Rejilla::dato(int fila, int columna) const {
    if (columna < 0 || columna >= columnas())
        sin_elemento(QString::number(columna));
    if (fila > d->filas())
        d->completa();
    if (fila == FilaNueva)
        return d->fila_nueva ? d->valor_nueva(columna) : QVariant();
    const int fuente = d->fuente_de(fila);
    if (fuente < 0)
        return {};
    return d->valor_fuente(fuente, columna);
}

QVariant Rejilla::dato(int fila, const QString &clave) const {
    const int c = indice_columna(clave);
    if (c >= 0)
        return dato(fila, c);
    return dato_campo(fila, clave);
}

QVariantList Rejilla::fila(int fila) const {
    QVariantList r;
    for (int c = 0; c < columnas(); ++c)
        r << dato(fila, c);
    return r;
}

bool Rejilla::fila_cambiada() const {
    if (d->fila_editada == -2)
        return false;
    if (d->cambiados.contains(true))
        return true;
    return d->fila_editada == -1 && !d->nueva_sin_ligar.isEmpty();
}

bool Rejilla::guarda_fila() {
    if (d->editor)
        d->tabla_vista->cierra_editor();
    if (!fila_cambiada())
        return true;
    bool cancelar = false;
    Q_EMIT antes_de_guardar(cancelar);
    if (cancelar)
        return false;
    if (!fila_cambiada())
        return true;
    const bool nueva = d->fila_editada == -1;
    const int fuente = d->fila_editada;
    try {
        d->escribe_fila();
    } catch (const bd::ErrorBD &e) {
        d->informa_error(e);
        return false;
    }
    d->fila_editada = -2;
    d->buffer.clear();
    d->cambiados.clear();
    d->nueva_sin_ligar.clear();
    if (nueva) {
        const int nuevo = d->datos.filas() - 1;
        if (!d->orden.isEmpty() || !d->grupos.isEmpty()) {
            d->reordena_conservando();
        } else {
            const int n = d->filas();
            d->modelo->empieza_fila_final(n + d->fila_nueva_offset());
            d->orden_filas.push_back(nuevo);
            d->posicion_de.push_back(n);
            d->raiz->fin = n + 1;
            d->modelo->termina_fila_final();
            d->modelo_tarjetas->recarga();
        }
        d->modelo->fila_nueva_cambiada();
        d->actualiza_navegador();
    } else if (fuente >= 0) {
        d->modelo->fila_cambiada(d->posicion_de[fuente]);
    }
    d->tabla_vista->viewport()->update();
    Q_EMIT despues_de_guardar();
    return true;
}

QString Rejilla::texto_editando() const {
    QWidget *e = d->editor;
    if (auto *l = qobject_cast<QLineEdit *>(e))
        return l->text();
    if (auto *c = qobject_cast<QComboBox *>(e))
        return c->currentText();
    if (auto *f = qobject_cast<QDateEdit *>(e))
        return f->text();
    return {};
}

void Rejilla::cancela_edicion() {
    if (d->editor) {
        d->columna_editada = -1;
        d->tabla_vista->descarta_editor();
    }
    d->descarta_edicion();
    d->tabla_vista->viewport()->update();
}

// ---------------------------------------------------------------- selection

int Rejilla::seleccionadas() const { return int(d->posiciones_seleccionadas().size()); }

QList<int> Rejilla::filas_seleccionadas() const {
    QList<int> r;
    for (int p : d->posiciones_seleccionadas())
        r << p + 1;
    return r;
}

bool Rejilla::seleccionada(int fila) const {
    const QModelIndex i = d->indice_de_fila(fila);
    return i.isValid() && d->seleccion->isRowSelected(i.row(), i.parent());
}

void Rejilla::selecciona(int fila, bool si) {
    if (fila > d->filas())
        d->completa();
    const QModelIndex i = d->indice_de_fila(fila);
    if (!i.isValid() || fila == FilaNueva)
        return;
    d->seleccion->select(i, (si ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                QItemSelectionModel::Rows);
}

void Rejilla::selecciona_todo() {
    d->completa();
    std::vector<int> todas(d->filas());
    std::iota(todas.begin(), todas.end(), 0);
    d->seleccion->select(d->seleccion_de(todas), QItemSelectionModel::ClearAndSelect);
}

void Rejilla::invierte_seleccion() {
    d->completa();
    std::vector<bool> marcada(d->filas(), false);
    for (int p : d->posiciones_seleccionadas())
        marcada[p] = true;
    std::vector<int> resto;
    resto.reserve(marcada.size());
    for (int p = 0; p < int(marcada.size()); ++p)
        if (!marcada[p])
            resto.push_back(p);
    d->seleccion->select(d->seleccion_de(resto), QItemSelectionModel::ClearAndSelect);
}

void Rejilla::limpia_seleccion() { d->seleccion->clearSelection(); }

bool Rejilla::borra_seleccionadas() {
    if (!d->permite_borrar)
        return false;
    QList<int> lista = filas_seleccionadas();
    if (lista.isEmpty() && fila_actual() > 0)
        lista << fila_actual();
    if (lista.isEmpty())
        return false;
    QList<int> fuentes;
    for (int f : lista)
        fuentes << d->fuente_de(f);
    bool cancelar = false;
    Q_EMIT antes_de_borrar(cancelar);
    if (cancelar)
        return false;
    try {
        if (d->tabla.isEmpty())
            throw bd::ErrorBD(3251, "El origen de datos de la rejilla no se puede actualizar.");
        bd::Conexion &cn = d->conexion_bd();
        bd::Transaccion t(cn);
        for (int fuente : fuentes)
            cn.execute("delete from [" + d->tabla + "] where " + cn.clave_fila(d->tabla) + "=?", {d->ids[fuente]});
        t.confirma();
    } catch (const bd::ErrorBD &e) {
        d->informa_error(e);
        return false;
    }
    if (d->editor)
        cancela_edicion();
    if (fuentes.contains(d->fila_editada)) {
        d->fila_editada = -2;
        d->buffer.clear();
        d->cambiados.clear();
    } else if (d->fila_editada >= 0) {
        int quitadas_antes = 0;
        for (int f : fuentes)
            if (f < d->fila_editada)
                ++quitadas_antes;
        d->fila_editada -= quitadas_antes;
    }
    const int primera = lista.first();
    d->modelo->empieza_cambio();
    d->elimina_fuentes(fuentes);
    d->ordena();
    d->modelo->termina_cambio();
    d->tras_reinicio();
    if (filas() > 0)
        fija_fila_actual(std::min(primera, filas()));
    Q_EMIT despues_de_borrar();
    return true;
}

// ---------------------------------------------------------------- columns

ColumnaRejilla &Rejilla::agrega_columna(const QString &clave, const QString &titulo, const QString &campo) {
    const int i = int(d->columnas.size());
    d->modelo->empieza_columna(i);
    d->columnas.push_back(std::unique_ptr<ColumnaRejilla>(new ColumnaRejilla(this, i, clave, titulo, campo)));
    d->modelo->termina_columna();
    d->aplicando = true;
    d->tabla_vista->header()->resizeSection(i, d->columnas.back()->ancho_);
    d->aplicando = false;
    d->modelo_tarjetas->recarga();
    return *d->columnas.back();
}

void Rejilla::quita_columnas() {
    d->modelo->empieza_cambio();
    d->columnas.clear();
    d->orden.clear();
    d->grupos.clear();
    d->olvida_formatos();
    d->ordena();
    d->modelo->termina_cambio();
    d->tras_reinicio();
}

int Rejilla::columnas() const { return int(d->columnas.size()); }

ColumnaRejilla &Rejilla::columna(int indice) {
    if (indice < 0 || indice >= columnas())
        sin_elemento(QString::number(indice));
    return *d->columnas[indice];
}

const ColumnaRejilla &Rejilla::columna(int indice) const { return const_cast<Rejilla *>(this)->columna(indice); }

ColumnaRejilla &Rejilla::columna(const QString &clave) {
    const int i = indice_columna(clave);
    if (i < 0)
        sin_elemento(clave);
    return *d->columnas[i];
}

const ColumnaRejilla &Rejilla::columna(const QString &clave) const {
    return const_cast<Rejilla *>(this)->columna(clave);
}

int Rejilla::indice_columna(const QString &clave) const {
    for (const auto &c : d->columnas)
        if (c->clave_.compare(clave, Qt::CaseInsensitive) == 0)
            return c->indice_;
    return -1;
}

int Rejilla::columna_en(const QPoint &punto) const {
    const QPoint p = d->tabla_vista->viewport()->mapFrom(this, punto);
    return d->tabla_vista->header()->logicalIndexAt(p.x());
}

void Rejilla::ajusta_columnas() {
    d->completa();
    d->ajusta_anchos();
}

void Rejilla::ajusta_columnas_si_caben() {
    QTreeView *t = d->tabla_vista;
    const QAbstractItemView *vista = t;  // what the rows ask for, read through the public interface
    std::vector<std::pair<int, int>> anchos;
    int total = 0;
    for (auto &c : d->columnas)
        if (c->visible_) {
            const int w = std::max({20, vista->sizeHintForColumn(c->indice_), t->header()->sectionSizeHint(c->indice_)});
            anchos.emplace_back(c->indice_, w);
            total += w;
        }
    if (total > t->viewport()->width())
        return;
    d->aplicando = true;
    for (auto [columna, w] : anchos) {
        t->setColumnWidth(columna, w);
        d->columnas[size_t(columna)]->ancho_ = w;
    }
    d->aplicando = false;
}

// ---------------------------------------------------------------- designed options

bool Rejilla::multiseleccion() const { return d->multi; }

void Rejilla::fija_multiseleccion(bool si) {
    d->multi = si;
    d->tabla_vista->setSelectionMode(si ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool Rejilla::fila_nueva_visible() const { return d->fila_nueva; }

void Rejilla::fija_enter_guarda_fila(bool si) { d->enter_guarda = si; }

void Rejilla::fija_fila_nueva(bool si) {
    if (d->fila_nueva == si)
        return;
    if (!si && d->fila_editada == -1)
        d->descarta_edicion();
    const int actual = fila_actual();
    d->modelo->empieza_cambio();
    d->fila_nueva = si;
    d->modelo->termina_cambio();
    d->tras_reinicio();
    if (actual > 0)
        fija_fila_actual(actual);
}

bool Rejilla::permite_borrar() const { return d->permite_borrar; }
void Rejilla::fija_permite_borrar(bool si) { d->permite_borrar = si; }
bool Rejilla::permite_editar() const { return d->permite_editar; }

void Rejilla::fija_permite_editar(bool si) {
    d->permite_editar = si;
    d->tabla_vista->viewport()->update();
}

bool Rejilla::caja_agrupar() const { return d->caja; }

void Rejilla::fija_caja_agrupar(bool si) {
    d->caja = si;
    d->caja_agrupar->setVisible(si);
}

QString Rejilla::texto_caja_agrupar() const { return d->texto_caja; }

void Rejilla::fija_texto_caja_agrupar(const QString &t) {
    d->texto_caja = t;
    d->caja_agrupar->actualiza();
}

bool Rejilla::colores_alternos() const { return d->alternos; }

void Rejilla::fija_colores_alternos(bool si) {
    d->alternos = si;
    d->tabla_vista->viewport()->update();
}

bool Rejilla::cabeceras_fila() const { return d->cabeceras_fila; }

void Rejilla::fija_cabeceras_fila(bool si) {
    d->cabeceras_fila = si;
    d->tras_reinicio();
}

void Rejilla::define_estilo(const QString &nombre, const EstiloFila &estilo) {
    d->estilos.insert(nombre, estilo);
    d->tabla_vista->viewport()->update();
}

EstiloFila Rejilla::estilo(const QString &nombre) const { return d->estilos.value(nombre); }

void Rejilla::fija_navegador(const QString &textos) {
    d->navegador = textos;
    d->barra_navegador->setVisible(!textos.isEmpty());
    d->actualiza_navegador();
}

// ---------------------------------------------------------------- sorting

QList<ClaveOrden> Rejilla::orden() const { return d->orden; }

void Rejilla::limpia_orden() {
    if (d->orden.isEmpty())
        return;
    d->orden.clear();
    d->reordena_conservando();
}

void Rejilla::agrega_orden(int columna, Orden o) {
    if (columna < 0 || columna >= columnas())
        sin_elemento(QString::number(columna));
    d->orden.append({columna, o});
    d->reordena_conservando();
}

void Rejilla::fija_orden(const QList<ClaveOrden> &claves) {
    QList<ClaveOrden> validas;
    for (const ClaveOrden &k : claves)
        if (k.columna >= 0 && k.columna < columnas())
            validas << k;
    d->orden = validas;
    d->reordena_conservando();
}

// ---------------------------------------------------------------- grouping

QList<ClaveOrden> Rejilla::grupos() const { return d->grupos; }
int Rejilla::num_grupos() const { return int(d->grupos.size()); }
ClaveOrden Rejilla::grupo(int nivel) const { return d->grupos.value(nivel); }

void Rejilla::limpia_grupos() {
    if (d->grupos.isEmpty())
        return;
    d->grupos.clear();
    d->reordena_conservando();
}

void Rejilla::agrega_grupo(int columna, Orden o) {
    if (columna < 0 || columna >= columnas())
        sin_elemento(QString::number(columna));
    d->grupos.append({columna, o});
    d->reordena_conservando();
}

void Rejilla::quita_grupo(int nivel) {
    if (nivel < 0 || nivel >= d->grupos.size())
        return;
    d->grupos.removeAt(nivel);
    d->reordena_conservando();
}

void Rejilla::fija_grupos(const QList<ClaveOrden> &grupos, bool expandidos) {
    QList<ClaveOrden> validos;
    for (const ClaveOrden &k : grupos)
        if (k.columna >= 0 && k.columna < columnas())
            validos << k;
    d->grupos = validos;
    d->grupos_expandidos = expandidos;
    d->reordena_conservando();
}

bool Rejilla::cambia_grupos(const QList<ClaveOrden> &grupos, bool expandidos) {
    bool cancelar = false;
    Q_EMIT antes_de_agrupar(cancelar);
    if (cancelar)
        return false;
    fija_grupos(grupos, expandidos);
    return true;
}

void Rejilla::reagrupa() { d->reordena_conservando(); }

void Rejilla::expande_todo() {
    d->grupos_expandidos = true;
    std::function<void(Nodo *)> marca = [&](Nodo *n) {
        n->expandido = true;
        for (auto &h : n->hijos)
            marca(h.get());
    };
    marca(d->raiz.get());
    d->tabla_vista->expandAll();
}

void Rejilla::contrae_todo() {
    d->grupos_expandidos = false;
    std::function<void(Nodo *)> marca = [&](Nodo *n) {
        n->expandido = false;
        for (auto &h : n->hijos)
            marca(h.get());
    };
    marca(d->raiz.get());
    d->tabla_vista->collapseAll();
}

bool Rejilla::agrupa_desde_caja(int columna) {
    if (columna < 0 || columna >= columnas() || !d->columnas[columna]->agrupable_)
        return false;
    for (const ClaveOrden &g : d->grupos)
        if (g.columna == columna)
            return false;
    QList<ClaveOrden> nuevos = d->grupos;
    nuevos.append({columna, Orden::Ascendente});
    return cambia_grupos(nuevos, d->grupos_expandidos);
}

// ---------------------------------------------------------------- look

VistaRejilla Rejilla::vista() const { return d->vista; }

void Rejilla::fija_vista(VistaRejilla v) {
    d->completa();
    d->vista = v;
    d->pila->setCurrentWidget(v == VistaRejilla::Tabla ? static_cast<QWidget *>(d->tabla_vista)
                                                       : static_cast<QWidget *>(d->tarjetas));
    d->modelo_tarjetas->recarga();
    if (v == VistaRejilla::Tarjetas && fila_actual() > 0)
        d->tarjetas->setCurrentIndex(d->modelo_tarjetas->index(fila_actual() - 1, 0));
}

int Rejilla::ancho_tarjeta() const { return d->ancho_tarjeta; }

void Rejilla::fija_ancho_tarjeta(int pixeles) {
    d->ancho_tarjeta = std::clamp(pixeles, 40, 4000);
    d->modelo_tarjetas->recarga();
}

QFont Rejilla::fuente_cabecera() const { return d->fuente_cab; }
QColor Rejilla::color_cabecera() const { return d->color_cab; }
QFont Rejilla::fuente_filas() const { return d->fuente_filas; }
QColor Rejilla::color_filas() const { return d->color_filas; }
QColor Rejilla::fondo_impar() const { return d->impar; }
QColor Rejilla::fondo_par() const { return d->par; }
QColor Rejilla::fondo_cabecera() const { return d->fondo_cab; }
QFont Rejilla::fuente_cabecera_tarjeta() const { return d->fuente_cab_tarjeta; }
QColor Rejilla::color_cabecera_tarjeta() const { return d->color_cab_tarjeta; }
QFont Rejilla::fuente_cuerpo_tarjeta() const { return d->fuente_cuerpo_tarjeta; }
QColor Rejilla::color_cuerpo_tarjeta() const { return d->color_cuerpo_tarjeta; }
EstiloLinea Rejilla::lineas() const { return d->lineas; }
bool Rejilla::ajuste_automatico() const { return d->ajuste; }
bool Rejilla::sombrea_grupos() const { return d->sombrea; }

void Rejilla::fija_fuente_cabecera(const QFont &f) {
    d->fuente_cab = f;
    d->aplica_aspecto();
}
void Rejilla::fija_color_cabecera(const QColor &c) {
    d->color_cab = c;
    d->aplica_aspecto();
}
void Rejilla::fija_fuente_filas(const QFont &f) {
    d->fuente_filas = f;
    d->aplica_aspecto();
}
void Rejilla::fija_color_filas(const QColor &c) {
    d->color_filas = c;
    d->aplica_aspecto();
}
void Rejilla::fija_fondo_impar(const QColor &c) {
    d->impar = c;
    d->aplica_aspecto();
}
void Rejilla::fija_fondo_par(const QColor &c) {
    d->par = c;
    d->aplica_aspecto();
}
void Rejilla::fija_fondo_cabecera(const QColor &c) {
    d->fondo_cab = c;
    d->aplica_aspecto();
}
void Rejilla::fija_fuente_cabecera_tarjeta(const QFont &f) {
    d->fuente_cab_tarjeta = f;
    d->aplica_aspecto();
}
void Rejilla::fija_color_cabecera_tarjeta(const QColor &c) {
    d->color_cab_tarjeta = c;
    d->aplica_aspecto();
}
void Rejilla::fija_fuente_cuerpo_tarjeta(const QFont &f) {
    d->fuente_cuerpo_tarjeta = f;
    d->aplica_aspecto();
}
void Rejilla::fija_color_cuerpo_tarjeta(const QColor &c) {
    d->color_cuerpo_tarjeta = c;
    d->aplica_aspecto();
}
void Rejilla::fija_lineas(EstiloLinea e) {
    d->lineas = e;
    d->aplica_aspecto();
}
void Rejilla::fija_ajuste_automatico(bool si) {
    d->ajuste = si;
    if (si)
        ajusta_columnas();
}
void Rejilla::fija_sombrea_grupos(bool si) {
    d->sombrea = si;
    d->aplica_aspecto();
}

// ---------------------------------------------------------------- inner parts

QAbstractItemModel *Rejilla::modelo() const { return d->modelo; }
QAbstractItemView *Rejilla::vista_tabla() const { return d->tabla_vista; }
QAbstractItemView *Rejilla::vista_tarjetas() const { return d->tarjetas; }
QWidget *Rejilla::caja_agrupar_widget() const { return d->caja_agrupar; }
