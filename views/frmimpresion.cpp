/*
 * Report viewer that owns a generated informes::Documento and shows one page at a time through
 * VistaPagina inside a scroll area, with page navigation, zoom, printing and PDF export.
 * abre_informe builds the document under a wait cursor and reports any failure. It then either
 * prints directly or opens the viewer as a maximised MDI child, or as a top-level window when
 * there is no MDI main window. Every page change goes through ir_a, which clamps the page and
 * syncs the controls through actualiza_navegacion. Zoom changes go through aplica_zoom, which runs
 * again on resizes while a fitting zoom is chosen.
 */
#include "views/frmimpresion.h"
#include "views/informe_documento.h"

#include "app/MDIPrincipal.h"
#include "app/controles.h"
#include "app/mensajes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The margin is added on each side of the view's size, is the offset of the painted sheet, and is
// taken off the area when fitting.
constexpr int kMargenVista = 16;  // grey border around the page, in pixels

} // namespace

// One page of the report, painted at the chosen zoom; only the page shown is drawn.
class VistaPagina : public QWidget {
public:
    // The view keeps only a reference to the document, so the document has to outlive it.
    // paintEvent fills every pixel, which is why the opaque-paint attribute can skip clearing the
    // background.
    VistaPagina(const informes::Documento &d, QWidget *padre) : QWidget(padre), doc_(d) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    // pagina is 0-based. The fixed size is the page at the current scale plus the margin on both
    // sides, which is what lets the scroll area scroll.
    void fija(int pagina, double zoom) {
        pagina_ = pagina;
        zoom_ = zoom;
        const double s = escala();
        setFixedSize(int(doc_.ancho * s) + 2 * kMargenVista, int(doc_.alto * s) + 2 * kMargenVista);
        update();
    }
    int pagina() const { return pagina_; }
    double zoom() const { return zoom_; }

protected:
    // Painted in order: the grey backdrop, a shadow offset by 3 pixels, the white sheet, then the
    // page itself with the painter moved to the sheet's corner and scaled so that the document
    // draws in its own units.
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x6d, 0x72, 0x7a));
        const double s = escala();
        const QRectF hoja(kMargenVista, kMargenVista, doc_.ancho * s, doc_.alto * s);
        p.fillRect(hoja.translated(3, 3), QColor(0, 0, 0, 90));
        p.fillRect(hoja, Qt::white);
        p.translate(kMargenVista, kMargenVista);
        p.scale(s, s);
        doc_.dibuja(p, pagina_);
    }

private:
    // Pixels per document unit: at zoom 1, one inch of the document takes logicalDpiX pixels.
    double escala() const { return zoom_ * logicalDpiX() / informes::kUnidadesPorPulgada; }

    const informes::Documento &doc_;
    int pagina_ = 0;
    double zoom_ = 1;
};

frmimpresion::frmimpresion(const informes::Peticion &peticion, std::unique_ptr<informes::Documento> documento,
                           QWidget *padre)
    : QWidget(padre), peticion_(peticion), documento_(std::move(documento)) {
    setWindowTitle("Listado");
    auto *barra = new QHBoxLayout;
    barra->setContentsMargins(4, 4, 4, 2);
    cmdCerrar_ = new QPushButton("&Cerrar", this);
    cmdCerrar_->setObjectName("cmdCerrar");
    cmdImprimir_ = new QPushButton("&Imprimir...", this);
    cmdImprimir_->setObjectName("cmdImprimir");
    cmdPdf_ = new QPushButton("Exportar a P&DF...", this);
    cmdPdf_->setObjectName("cmdPdf");
    cmdPrimera_ = new QPushButton("|<", this);
    cmdPrimera_->setObjectName("cmdPrimera");
    cmdPrimera_->setToolTip("Primera página");
    cmdAnterior_ = new QPushButton("<", this);
    cmdAnterior_->setObjectName("cmdAnterior");
    cmdAnterior_->setToolTip("Página anterior (RePág)");
    cmdSiguiente_ = new QPushButton(">", this);
    cmdSiguiente_->setObjectName("cmdSiguiente");
    cmdSiguiente_->setToolTip("Página siguiente (AvPág)");
    cmdUltima_ = new QPushButton(">|", this);
    cmdUltima_->setObjectName("cmdUltima");
    cmdUltima_->setToolTip("Última página");
    for (QPushButton *b : {cmdPrimera_, cmdAnterior_, cmdSiguiente_, cmdUltima_})
        b->setMaximumWidth(36);
    auto *lblPagina = new QLabel("&Página:", this);
    txtPagina_ = new QSpinBox(this);
    txtPagina_->setObjectName("txtPagina");
    // The range is at least 1, so a document with no pages still gives a spin box with a valid
    // value.
    txtPagina_->setRange(1, std::max(1, documento_->num_paginas()));
    // Without keyboard tracking, typing "12" does not jump to page 1 first; valueChanged fires
    // once the editing is done.
    txtPagina_->setKeyboardTracking(false);
    lblPagina->setBuddy(txtPagina_);
    lblPaginas_ = new QLabel(QString("de %1").arg(documento_->num_paginas()), this);
    lblPaginas_->setObjectName("lblPaginas");
    auto *lblZoom = new QLabel("&Zoom:", this);
    cmbZoom_ = new QComboBox(this);
    cmbZoom_->setObjectName("cmbZoom");
    // Negative data mark the fitting modes (-1 whole page, -2 page width); the others are zoom
    // factors, e.g. "75 %" stores 0.75.
    cmbZoom_->addItem("Página completa", -1.0);
    cmbZoom_->addItem("Ancho de página", -2.0);
    for (int z : {50, 75, 100, 125, 150, 200, 300})
        cmbZoom_->addItem(QString("%1 %").arg(z), z / 100.0);
    // an upright page (an invoice, a receipt) is seen whole; a wide listing fills the width
    cmbZoom_->setCurrentIndex(documento_->ancho > documento_->alto ? 1 : 0);
    lblZoom->setBuddy(cmbZoom_);

    barra->addWidget(cmdCerrar_);
    barra->addSpacing(12);
    barra->addWidget(cmdImprimir_);
    barra->addWidget(cmdPdf_);
    barra->addSpacing(12);
    barra->addWidget(cmdPrimera_);
    barra->addWidget(cmdAnterior_);
    barra->addWidget(lblPagina);
    barra->addWidget(txtPagina_);
    barra->addWidget(lblPaginas_);
    barra->addWidget(cmdSiguiente_);
    barra->addWidget(cmdUltima_);
    barra->addSpacing(12);
    barra->addWidget(lblZoom);
    barra->addWidget(cmbZoom_);
    barra->addStretch(1);

    area_ = new QScrollArea(this);
    area_->setObjectName("crviewer");
    area_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    area_->setBackgroundRole(QPalette::Dark);
    // The view holds a reference to *documento_, which lives as long as this widget.
    vista_ = new VistaPagina(*documento_, area_);
    vista_->setObjectName("vista");
    area_->setWidget(vista_);
    // the fitting zooms follow the size of the preview area
    area_->installEventFilter(this);
    // The viewport filter catches wheel events, which the viewport receives instead of the area.
    area_->viewport()->installEventFilter(this);

    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);
    principal->addLayout(barra);
    principal->addWidget(area_, 1);

    connect(cmdCerrar_, &QPushButton::clicked, this, &frmimpresion::cmdCerrar_Click);
    connect(cmdImprimir_, &QPushButton::clicked, this, &frmimpresion::imprimir);
    connect(cmdPdf_, &QPushButton::clicked, this, &frmimpresion::exportar_pdf);
    connect(cmdPrimera_, &QPushButton::clicked, this, &frmimpresion::primera);
    connect(cmdAnterior_, &QPushButton::clicked, this, &frmimpresion::anterior);
    connect(cmdSiguiente_, &QPushButton::clicked, this, &frmimpresion::siguiente);
    connect(cmdUltima_, &QPushButton::clicked, this, &frmimpresion::ultima);
    connect(txtPagina_, &QSpinBox::valueChanged, this, &frmimpresion::ir_a);
    connect(cmbZoom_, &QComboBox::currentIndexChanged, this, [this] { aplica_zoom(); });
    auto *avpag = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    connect(avpag, &QShortcut::activated, this, &frmimpresion::siguiente);
    auto *repag = new QShortcut(QKeySequence(Qt::Key_PageUp), this);
    connect(repag, &QShortcut::activated, this, &frmimpresion::anterior);

    // The first zoom sizes the view before the navigation controls are set for page 1.
    aplica_zoom();
    actualiza_navegacion();
}

frmimpresion::~frmimpresion() = default;

// The view counts pages from 0; the viewer shows them from 1.
int frmimpresion::pagina() const { return vista_->pagina() + 1; }

int frmimpresion::paginas() const { return documento_->num_paginas(); }

double frmimpresion::zoom() const { return vista_->zoom(); }

// Inside an MDI frame the frame is closed, so the frame closes together with the viewer; otherwise
// the viewer closes itself.
void frmimpresion::cmdCerrar_Click() {
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// The dialogs run an event loop of their own, in which the user may close the viewer (or the
// company may change); the viewer then must outlive its dialog, so the close waits for it.
template <class F> void frmimpresion::con_dialogo(F &&dialogo) {
    // A second print or export request while a dialog is open is ignored.
    if (en_dialogo_)
        return;
    en_dialogo_ = true;
    dialogo();
    en_dialogo_ = false;
    // The close is queued with a zero timer, so it runs only after the call stack that entered the
    // dialog has unwound.
    if (cerrar_al_volver_)
        QTimer::singleShot(0, this, &frmimpresion::cmdCerrar_Click);
}

void frmimpresion::imprimir() {
    con_dialogo([this] { informes::imprime(*documento_, this); });
}

void frmimpresion::exportar_pdf() {
    con_dialogo([this] { informes::guarda_pdf(*documento_, this); });
}

void frmimpresion::closeEvent(QCloseEvent *e) {
    if (!en_dialogo_) {
        QWidget::closeEvent(e);
        return;
    }
    // the open dialog (and a question over it) is cancelled; the viewer closes when it is gone
    e->ignore();
    cerrar_al_volver_ = true;
    // A visible top-level dialog is rejected when its chain of parents reaches this viewer; ending
    // its loop returns control to con_dialogo, which then queues the close.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = qobject_cast<QDialog *>(w);
        if (!d || !d->isVisible())
            continue;
        for (QWidget *p = d->parentWidget(); p; p = p->parentWidget())
            if (p == this) {
                d->reject();
                break;
            }
    }
}

void frmimpresion::primera() { ir_a(1); }
void frmimpresion::anterior() { ir_a(pagina() - 1); }
void frmimpresion::siguiente() { ir_a(pagina() + 1); }
void frmimpresion::ultima() { ir_a(paginas()); }

// The page is clamped to the document; e.g. with 5 pages ir_a(7) shows page 5 and ir_a(0) shows
// page 1. Only a real change repaints and scrolls back to the top, but the controls are always
// refreshed.
void frmimpresion::ir_a(int n) {
    n = std::clamp(n, 1, std::max(1, paginas()));
    if (n - 1 != vista_->pagina()) {
        vista_->fija(n - 1, vista_->zoom());
        area_->verticalScrollBar()->setValue(0);
    }
    actualiza_navegacion();
}

void frmimpresion::actualiza_navegacion() {
    const int n = pagina();
    // The blocker keeps setValue from emitting valueChanged back into ir_a.
    const QSignalBlocker bloqueo(txtPagina_);
    txtPagina_->setValue(n);
    cmdPrimera_->setEnabled(n > 1);
    cmdAnterior_->setEnabled(n > 1);
    cmdSiguiente_->setEnabled(n < paginas());
    cmdUltima_->setEnabled(n < paginas());
}

// A fixed zoom is used as stored. For a fitting mode, "Página completa" takes the smaller of the
// width and height factors, and "Ancho de página" takes only the width factor; e.g. with 1.2 and
// 0.8 they give 0.8 and 1.2. The result is clamped to 0.1 to 5.0.
void frmimpresion::aplica_zoom() {
    const double elegido = cmbZoom_->currentData().toDouble();
    double z = elegido;
    if (elegido < 0) {
        // fit the page (or its width) into the area, leaving room for a vertical scroll bar
        // whether it shows or not, so that its coming and going does not change the zoom
        const QSize visible = area_->contentsRect().size() - QSize(2 * kMargenVista, 2 * kMargenVista);
        // Pixels per document unit at zoom 1.
        const double puntos = logicalDpiX() / informes::kUnidadesPorPulgada;
        // std::max(1, …) keeps the factor positive when the area is too small for its margins and
        // scroll bar.
        const double por_ancho = std::max(1, visible.width() - area_->verticalScrollBar()->sizeHint().width()) /
                                 (documento_->ancho * puntos);
        const double por_alto = std::max(1, visible.height()) / (documento_->alto * puntos);
        z = elegido == -1.0 ? std::min(por_ancho, por_alto) : por_ancho;
        z = std::clamp(z, 0.1, 5.0);
    }
    vista_->fija(vista_->pagina(), z);
}

// While a fitting zoom is chosen, resizing the area re-fits the page. A wheel turn downward at the
// bottom of a page goes to the next page, which ir_a shows from its top. A turn upward at the top
// goes to the previous page and jumps to its bottom, so reading carries on upward. Both cases
// consume the event.
bool frmimpresion::eventFilter(QObject *objeto, QEvent *e) {
    if (objeto == area_ && e->type() == QEvent::Resize && cmbZoom_->currentData().toDouble() < 0)
        aplica_zoom();
    if (objeto == area_->viewport() && e->type() == QEvent::Wheel) {
        // rolling on past the end of a page turns it, as in any document viewer
        const int giro = static_cast<QWheelEvent *>(e)->angleDelta().y();
        QScrollBar *barra = area_->verticalScrollBar();
        if (giro < 0 && barra->value() == barra->maximum() && pagina() < paginas()) {
            siguiente();
            return true;
        }
        if (giro > 0 && barra->value() == barra->minimum() && pagina() > 1) {
            anterior();
            barra->setValue(barra->maximum());
            return true;
        }
    }
    return QWidget::eventFilter(objeto, e);
}

// Reports on the current request, Peticion::actual().
frmimpresion *abre_informe(QWidget *padre, const QString &titulo) {
    return abre_informe(informes::Peticion::actual(), padre, titulo);
}

frmimpresion *abre_informe(const informes::Peticion &peticion, QWidget *padre, const QString &titulo) {
    std::unique_ptr<informes::Documento> documento;
    try {
        // The wait cursor belongs to the try block, so it is gone before any error message
        // appears.
        const controles::CursorEspera espera;
        documento = informes::genera(peticion);
    } catch (const informes::ErrorInforme &e) {
        mensajes::error(e.mensaje(), titulo, padre);
        return nullptr;
    } catch (const std::exception &e) {
        mensajes::error(QString("No se ha podido preparar el informe:\n%1").arg(QString::fromUtf8(e.what())), titulo,
                        padre);
        return nullptr;
    }
    // A direct print opens no viewer, so nullptr is returned in that case as well as on failure.
    if (peticion.imprimir_directo) {
        informes::imprime(*documento, padre);
        return nullptr;
    }
    // every viewer has a name of its own, so that each request opens a new window
    static int contador = 0;
    const QString nombre = QString("frmimpresion_%1").arg(++contador);
    // The factory moves documento into the viewer, so only its first call gets the document.
    auto fabrica = [&]() -> QWidget * {
        auto *w = new frmimpresion(peticion, std::move(documento));
        w->setWindowTitle(titulo);
        return w;
    };
    if (MDIPrincipal *principal = MDIPrincipal::instancia()) {
        QWidget *w = principal->abre_hijo(nombre, fabrica);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget())) {
            // With only the title hint, the frame shows no window buttons, and the viewer is
            // closed through its Cerrar button.
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
            sub->showMaximized();
            principal->area()->setActiveSubWindow(sub);
        }
        return static_cast<frmimpresion *>(w);
    }
    // Without an MDI main window the viewer becomes a top-level window over padre and is deleted
    // when closed.
    QWidget *w = fabrica();
    w->setObjectName(nombre);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setParent(padre, Qt::Window);
    w->show();
    return static_cast<frmimpresion *>(w);
}
