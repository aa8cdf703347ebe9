#include "app/MDIPrincipal.h"
#include "app/frmAyuda.h"
#include "app/frmacercade.h"
#include "app/frmmenu.h"
#include "app/herramientas.h"
#include "registros/frmverifactu.h"
#include "app/lanzador.h"
#include "app/mensajes.h"
#include "companies/frmAltaempresa.h"
#include "companies/frmempresas.h"
#include "parties/frmclientes.h"
#include "data/ajustes.h"
#include "data/declaraciones.h"
#include "issued/frmfacturas2.h"
#include "parties/frmcps.h"
#include "payments/frmpagospendientes.h"
#include "received/frmfacturas.h"
#include "registros/envio_aviso.h"
#include "registros/frmcertificado.h"
#include "registros/frmregistros.h"
#include "tables/frmformaspago.h"
#include "tables/frmtiposiva.h"
#include "views/operaciones_ver.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

namespace {
MDIPrincipal *g_principal = nullptr;
bool g_terminado = false;
bool g_en_bucle = false;
} // namespace

void termina_programa(int codigo) {
    g_terminado = true;
    if (g_principal)
        g_principal->hide();
    // Before the main loop runs (start-up) the caller returns on its own; exiting
    // then would also stop every later modal loop.
    if (g_en_bucle)
        QCoreApplication::exit(codigo);
}

int ejecuta_bucle_principal() {
    g_en_bucle = true;
    const int r = QApplication::exec();
    g_en_bucle = false;
    return r;
}

bool programa_terminado() { return g_terminado; }

MDIPrincipal *MDIPrincipal::instancia() { return g_principal; }

MDIPrincipal::MDIPrincipal(QWidget *padre) : QMainWindow(padre) {
    g_principal = this;
    g_terminado = false;
    setObjectName("MDIPrincipal");
    setWindowTitle("Tornavel 1.0.0");
    area_ = new QMdiArea(this);
    area_->setObjectName("area");
    area_->setBackground(QBrush(Qt::white));
    setCentralWidget(area_);
    crea_menus();
    new AvisoEnvio(this);
    connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *sub) {
        actualiza_menu_ventana();
        // list screens make their grid the target of the "&Ver" menu
        if (sub && sub->widget() && sub->widget()->metaObject()->indexOfMethod("activa()") >= 0)
            QMetaObject::invokeMethod(sub->widget(), "activa");
    });
}

QWidget *MDIPrincipal::dueno(QWidget *w) {
    if (MDIPrincipal *p = instancia())
        return p;
    return w;
}

MDIPrincipal::~MDIPrincipal() {
    // child windows still open are hidden while QWidget tears down: no menu updates by then
    disconnect(area_, nullptr, this, nullptr);
    if (g_principal == this)
        g_principal = nullptr;
}

QAction *MDIPrincipal::entrada(QMenu *menu, const QString &texto, void (MDIPrincipal::*slot)(),
                               const QKeySequence &atajo) {
    QAction *a = menu->addAction(texto);
    // the name stays free of accents whatever the caption says
    QString nombre = QString(texto).remove('&').remove('.').remove(' ').normalized(QString::NormalizationForm_D);
    nombre.remove(QRegularExpression("\\p{Mn}"));
    a->setObjectName("mnu" + nombre);
    if (!atajo.isEmpty())
        a->setShortcut(atajo);
    connect(a, &QAction::triggered, this, slot);
    return a;
}

void MDIPrincipal::crea_menus() {
    QMenuBar *barra = menuBar();
    mnuEmpresa = barra->addMenu("&Empresa");
    entrada(mnuEmpresa, "Nueva", &MDIPrincipal::mnuNueva_Click);
    entrada(mnuEmpresa, "Seleccionar", &MDIPrincipal::mnuSeleccionar_Click);
    entrada(mnuEmpresa, "Apertura de Ejercicio", &MDIPrincipal::mnuApertura_Click);
    mnuEmpresa->addSeparator();
    entrada(mnuEmpresa, "Salir", &MDIPrincipal::mnuSalir_Click);

    mnuVer = barra->addMenu("&Ver");
    entrada(mnuVer, "Seleccionar Todo", &MDIPrincipal::mnuSeleccionarTodo_Click, QKeySequence("Ctrl+T"));
    entrada(mnuVer, "Invertir Selección", &MDIPrincipal::mnuInvertirSeleccion_Click, QKeySequence("Ctrl+I"));
    entrada(mnuVer, "Guardar...", &MDIPrincipal::mnuGuardarVista_Click);
    entrada(mnuVer, "Cargar", &MDIPrincipal::mnuCargarVista_Click);
    QMenu *como = mnuVer->addMenu("Mostrar como...");
    entrada(como, "Tabla", &MDIPrincipal::mnuTabla_Click);
    entrada(como, "Tarjetas de visita", &MDIPrincipal::mnuTarjetas_Click);
    entrada(mnuVer, "Dar formato...", &MDIPrincipal::mnuDarFormato_Click);
    entrada(mnuVer, "Ordenar...", &MDIPrincipal::mnuOrdenar_Click);
    entrada(mnuVer, "Agrupar...", &MDIPrincipal::mnuAgrupar_Click);
    entrada(mnuVer, "Mostrar Campos...", &MDIPrincipal::mnuMostrarCampos_Click);
    mnuVer->addSeparator();
    entrada(mnuVer, "Configurar Página...", &MDIPrincipal::mnuConfigurarPagina_Click);
    entrada(mnuVer, "Vista Preliminar", &MDIPrincipal::vista_preliminar);
    entrada(mnuVer, "Exportar...", &MDIPrincipal::mnuExportar_Click);

    mnuMantenimiento = barra->addMenu("&Mantenimiento");
    entrada(mnuMantenimiento, "Clientes", &MDIPrincipal::mnuClientes_Click);
    entrada(mnuMantenimiento, "Proveedores", &MDIPrincipal::mnuProveedores_Click);
    mnuMantenimiento->addSeparator();
    entrada(mnuMantenimiento, "Formas de pago", &MDIPrincipal::mnuFormasPago_Click);
    entrada(mnuMantenimiento, "Tipos de IVA", &MDIPrincipal::mnuTiposIva_Click);
    mnuMantenimiento->addSeparator();
    entrada(mnuMantenimiento, "Códigos Postales", &MDIPrincipal::mnuCodigosPostales_Click);

    mnuGestion = barra->addMenu("&Gestión");
    entrada(mnuGestion, "Facturas", &MDIPrincipal::mnuFacturas_Click, QKeySequence("Ctrl+F"));
    entrada(mnuGestion, "Emisión de Facturas", &MDIPrincipal::mnuEmisionFacturas_Click);
    entrada(mnuGestion, "Cobros y pagos", &MDIPrincipal::mnuCobrosPagos_Click);

    mnuHerramientas = barra->addMenu("&Herramientas");
    entrada(mnuHerramientas, "Actualizar Tablas", &MDIPrincipal::mnuActualizarTablas_Click);
    entrada(mnuHerramientas, "Compactar B.D", &MDIPrincipal::mnuCompactar_Click);
    QMenu *copia = mnuHerramientas->addMenu("Copia de seguridad");
    entrada(copia, "Hacer copia de seguridad", &MDIPrincipal::mnuHacerCopia_Click);
    entrada(copia, "Restablecer copia de seguridad", &MDIPrincipal::mnuRestablecerCopia_Click);
    entrada(mnuHerramientas, "Copiar empresa al servidor", &MDIPrincipal::mnuCopiarServidor_Click);
    mnuHerramientas->addSeparator();
    entrada(mnuHerramientas, "Actualización", &MDIPrincipal::mnuActualizacion_Click);
    mnuHerramientas->addSeparator();
    entrada(mnuHerramientas, "VERI*FACTU...", &MDIPrincipal::mnuVerifactu_Click);
    entrada(mnuHerramientas, "Registros de facturación", &MDIPrincipal::mnuRegistrosFacturacion_Click);
    entrada(mnuHerramientas, "Envío a la AEAT...", &MDIPrincipal::mnuEnvioAeat_Click);
    entrada(mnuHerramientas, "Comprobar cadena de registros", &MDIPrincipal::mnuComprobarCadena_Click);

    mnuVentana = barra->addMenu("&Ventana");
    actMostrarMenuLateral = entrada(mnuVentana, "Mostrar menú lateral", &MDIPrincipal::mnuMostrarMenuLateral_Click);
    actMostrarMenuLateral->setCheckable(true);
    actMostrarMenuLateral->setChecked(true);
    mnuVentana->addSeparator();
    QAction *a = mnuVentana->addAction("Mosaico Horizontal");
    a->setObjectName("mnuMosaicoHorizontal");
    connect(a, &QAction::triggered, this, [this] {
        // one row per window, stacked from top to bottom
        const auto ventanas = area_->subWindowList();
        if (ventanas.isEmpty())
            return;
        const int alto = area_->viewport()->height() / ventanas.size();
        int y = 0;
        for (QMdiSubWindow *v : ventanas) {
            v->showNormal();
            v->setGeometry(0, y, area_->viewport()->width(), alto);
            y += alto;
        }
    });
    a = mnuVentana->addAction("Mosaico Vertical");
    a->setObjectName("mnuMosaicoVertical");
    connect(a, &QAction::triggered, this, [this] {
        const auto ventanas = area_->subWindowList();
        if (ventanas.isEmpty())
            return;
        const int ancho = area_->viewport()->width() / ventanas.size();
        int x = 0;
        for (QMdiSubWindow *v : ventanas) {
            v->showNormal();
            v->setGeometry(x, 0, ancho, area_->viewport()->height());
            x += ancho;
        }
    });
    a = mnuVentana->addAction("Cascada");
    a->setObjectName("mnuCascada");
    connect(a, &QAction::triggered, area_, &QMdiArea::cascadeSubWindows);
    separador_ventanas_ = mnuVentana->addSeparator();
    connect(mnuVentana, &QMenu::aboutToShow, this, [this] { actualiza_menu_ventana(); });

    mnuAyuda = barra->addMenu("Ayuda");
    entrada(mnuAyuda, "Contenido", &MDIPrincipal::mnuContenido_Click, QKeySequence(Qt::Key_F1));
    entrada(mnuAyuda, "Soporte Técnico", &MDIPrincipal::mnuSoporte_Click);
    entrada(mnuAyuda, "Acerca de Selvanor", &MDIPrincipal::mnuAcercaDe_Click);
}

void MDIPrincipal::actualiza_menu_ventana() {
    for (QAction *a : acciones_ventanas_) {
        mnuVentana->removeAction(a);
        a->deleteLater();
    }
    acciones_ventanas_.clear();
    const auto ventanas = area_->subWindowList();
    for (int i = 0; i < ventanas.size(); ++i) {
        QMdiSubWindow *v = ventanas[i];
        QAction *a = mnuVentana->addAction(QString("&%1 %2").arg(i + 1).arg(v->windowTitle()));
        a->setCheckable(true);
        a->setChecked(v == area_->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, v] { area_->setActiveSubWindow(v); });
        acciones_ventanas_ << a;
    }
}

QWidget *MDIPrincipal::hijo(const QString &nombre) const {
    for (QMdiSubWindow *v : area_->subWindowList())
        if (v->widget() && v->widget()->objectName() == nombre)
            return v->widget();
    return nullptr;
}

QWidget *MDIPrincipal::abre_hijo(const QString &nombre, const std::function<QWidget *()> &fabrica) {
    if (QWidget *w = hijo(nombre)) {
        auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        if (sub) {
            sub->showNormal();
            area_->setActiveSubWindow(sub);
        }
        return w;
    }
    QWidget *w = fabrica();
    if (!w)
        return nullptr;
    w->setObjectName(nombre);
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(w->windowTitle());
    sub->show();
    area_->setActiveSubWindow(sub);
    return w;
}

QWidget *MDIPrincipal::abre_lista(const QString &nombre, const std::function<QWidget *()> &fabrica) {
    QWidget *w = abre_hijo(nombre, fabrica);
    if (w && w->parentWidget())
        w->parentWidget()->showMaximized();
    if (w && w->metaObject()->indexOfMethod("activa()") >= 0)
        QMetaObject::invokeMethod(w, "activa");
    return w;
}

void MDIPrincipal::cierra_hijos() {
    area_->closeAllSubWindows();
    // closeAllSubWindows defers deletion; make the windows go now so nothing outlives the company.
    // A window that refused (a report viewer waiting for its own open dialog) closes itself
    // once that dialog has ended; deleting it under the dialog would pull it from under it.
    for (QMdiSubWindow *v : area_->subWindowList()) {
        if (v->isVisible())
            continue;
        area_->removeSubWindow(v);
        delete v;
    }
}

void MDIPrincipal::recarga_hijo(const QString &nombre) {
    if (QWidget *w = hijo(nombre); w && w->metaObject()->indexOfMethod("recarga()") >= 0)
        QMetaObject::invokeMethod(w, "recarga");
}

void MDIPrincipal::recarga_facturas(const QStringList &listas) {
    MDIPrincipal *p = instancia();
    if (!p)
        return;
    for (const QString &lista : listas)
        if (QWidget *w = p->hijo(lista); w && w->isVisible())
            p->recarga_hijo(lista);
}

void MDIPrincipal::habilita_menus_empresa(bool si) {
    mnuMantenimiento->setEnabled(si);
    mnuGestion->setEnabled(si);
    mnuHerramientas->setEnabled(si);
}

void MDIPrincipal::habilita_ver(bool si) { mnuVer->setEnabled(si); }

void MDIPrincipal::crea_panel_lateral(int ancho) {
    if (!panel_) {
        panel_ = new QDockWidget("Menú General", this);
        panel_->setObjectName("panel_lateral");
        panel_->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        auto *menu = new frmmenu(this, panel_);
        panel_->setWidget(menu);
        addDockWidget(Qt::LeftDockWidgetArea, panel_);
        connect(panel_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
            // closing the pane with its own close box unchecks the entry
            if (!visible && !isMinimized() && !panel_->isVisible())
                actMostrarMenuLateral->setChecked(false);
        });
    }
    panel_->setMinimumWidth(ancho);
    resizeDocks({panel_}, {ancho}, Qt::Horizontal);
    panel_->show();
    actMostrarMenuLateral->setChecked(true);
}

bool MDIPrincipal::pantallas_cerradas(const QString &mensaje) {
    bool abiertas = !area_->subWindowList().isEmpty();
    if (!abiertas) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w == this || !w->isVisible() || w->objectName() == "panel_lateral")
                continue;
            if (w->inherits("QMenu") || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup)
                continue;
            abiertas = true;
            break;
        }
    }
    if (abiertas)
        mensajes::informa(mensaje, "Cierre pantallas", this);
    return !abiertas;
}

void MDIPrincipal::closeEvent(QCloseEvent *e) {
    // every change is already written by the screen that made it
    e->accept();
    termina_programa(0);
}

// ---------------------------------------------------------------- Empresa

void MDIPrincipal::mnuNueva_Click() {
    modo_edicion = "AÑADIR";
    frmAltaempresa f(this);
    f.exec();
}

void MDIPrincipal::mnuSeleccionar_Click() {
    abre_lista("frmempresas", [] { return new frmempresas; });
}

void MDIPrincipal::mnuApertura_Click() { herramientas::apertura_ejercicio(*this); }

void MDIPrincipal::mnuSalir_Click() {
    if (mensajes::pregunta("¿Desea salir de la aplicación?", "Cerrar aplicación", mensajes::Icono::Pregunta, this))
        termina_programa(0);
}

// ---------------------------------------------------------------- Mantenimiento, Gestion

void MDIPrincipal::mnuClientes_Click() {
    abre_lista("frmclientes", [] { return new frmclientes; });
}
void MDIPrincipal::mnuProveedores_Click() {
    abre_lista("frmproveedores", [] { return new frmproveedores; });
}
void MDIPrincipal::mnuFormasPago_Click() {
    frmformaspago f(this);
    f.exec();
}
void MDIPrincipal::mnuTiposIva_Click() {
    frmtiposiva f(this);
    f.exec();
}
void MDIPrincipal::mnuCodigosPostales_Click() {
    frmcps f(this);
    f.exec();
}
void MDIPrincipal::mnuFacturas_Click() {
    abre_lista("frmfacturas", [] { return new frmfacturas; });
}
void MDIPrincipal::mnuEmisionFacturas_Click() {
    abre_lista("frmfacturas2", [] { return new frmfacturas2; });
}
void MDIPrincipal::mnuCobrosPagos_Click() {
    abre_lista("frmpagospendientes", [] { return new frmpagospendientes; });
}

// ---------------------------------------------------------------- Herramientas

void MDIPrincipal::mnuActualizarTablas_Click() {
    herramientas::ejecuta_auxiliar(herramientas::Auxiliar::Tablas, *this);
}
void MDIPrincipal::mnuCompactar_Click() { herramientas::compacta(*this); }
void MDIPrincipal::mnuCopiarServidor_Click() { herramientas::copia_al_servidor(*this); }
void MDIPrincipal::mnuHacerCopia_Click() { herramientas::ejecuta_auxiliar(herramientas::Auxiliar::Copia, *this); }
void MDIPrincipal::mnuRestablecerCopia_Click() {
    herramientas::ejecuta_auxiliar(herramientas::Auxiliar::Restauracion, *this);
}
void MDIPrincipal::mnuActualizacion_Click() { herramientas::actualiza_programa(*this); }
void MDIPrincipal::mnuVerifactu_Click() {
    frmverifactu f(this);
    f.exec();
}
void MDIPrincipal::mnuComprobarCadena_Click() { registros::comprueba_cadena_empresa(this); }

void MDIPrincipal::mnuRegistrosFacturacion_Click() {
    abre_lista("frmregistros", [] { return new frmregistros; });
}
void MDIPrincipal::mnuEnvioAeat_Click() {
    frmcertificado f(this);
    f.exec();
}

void MDIPrincipal::calculadora() { herramientas::calculadora(this); }

// ---------------------------------------------------------------- Ventana, Ayuda

void MDIPrincipal::mnuMostrarMenuLateral_Click() {
    if (!panel_)
        return;
    // the action toggled itself already: its new state says what to do
    if (actMostrarMenuLateral->isChecked())
        panel_->show();
    else
        panel_->close();
}

void MDIPrincipal::mnuContenido_Click() { muestra_ayuda("indice.html", this, true); }

void MDIPrincipal::mnuSoporte_Click() { muestra_ayuda(pagina_sugerencias(), this, true); }

void MDIPrincipal::mnuAcercaDe_Click() {
    frmacercade f(this);
    f.exec();
}

// ---------------------------------------------------------------- Ver

void MDIPrincipal::mnuSeleccionarTodo_Click() { ver::seleccionar_todo(); }
void MDIPrincipal::mnuInvertirSeleccion_Click() { ver::invertir_seleccion(); }
void MDIPrincipal::mnuGuardarVista_Click() {
    QString titulo;
    if (QMdiSubWindow *sub = area_->activeSubWindow())
        if (auto *l = sub->widget() ? sub->widget()->findChild<QLabel *>("lbltitulo") : nullptr)
            titulo = l->text();
    ver::guardar(titulo);
}
void MDIPrincipal::mnuCargarVista_Click() { ver::cargar(this); }
void MDIPrincipal::mnuExportar_Click() { ver::exportar(this); }
void MDIPrincipal::mnuTabla_Click() { ver::tabla(); }
void MDIPrincipal::mnuTarjetas_Click() { ver::tarjetas(); }
void MDIPrincipal::mnuDarFormato_Click() { ver::dar_formato(this); }
void MDIPrincipal::mnuOrdenar_Click() { ver::ordenar(this); }
void MDIPrincipal::mnuAgrupar_Click() { ver::agrupar(this); }
void MDIPrincipal::mnuMostrarCampos_Click() { ver::mostrar_campos(this); }
void MDIPrincipal::mnuConfigurarPagina_Click() { ver::configurar_pagina(this); }
void MDIPrincipal::vista_preliminar() { ver::vista_preliminar(this); }
