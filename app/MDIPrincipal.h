#pragma once
// The main window: menu bar, the side pane "Menu General", the child-window area.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>

class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class frmmenu;

class MDIPrincipal : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIPrincipal(QWidget *padre = nullptr);
    ~MDIPrincipal() override;

    // The one main window of the run (nullptr before it exists).
    static MDIPrincipal *instancia();
    // The parent for a dialog opened from a screen: the main window when there is one.
    static QWidget *dueno(QWidget *w);

    QMdiArea *area() const { return area_; }

    // Opens a child window, or brings the one of that object name to the front.
    // The factory is only called when no such window is open.
    QWidget *abre_hijo(const QString &nombre, const std::function<QWidget *()> &fabrica);
    QWidget *hijo(const QString &nombre) const;
    // A list screen: opened (or brought to the front) maximized and made active.
    QWidget *abre_lista(const QString &nombre, const std::function<QWidget *()> &fabrica);
    // Closes every child window.
    void cierra_hijos();
    // Calls the slot "recarga" of the named child window when it is open.
    void recarga_hijo(const QString &nombre);
    // After an invoice is saved or annulled: each of the named invoice lists that is on
    // screen reads its rows again.
    static void recarga_facturas(const QStringList &listas = {"frmfacturas", "frmfacturas2"});

    // Menus that need a company.
    void habilita_menus_empresa(bool si);
    void habilita_ver(bool si);
    // The side pane; created once, shown again when it exists.
    void crea_panel_lateral(int ancho);
    QDockWidget *panel_lateral() const { return panel_; }

    // The closed-screens rule: true when only the main window and the side pane are open;
    // otherwise shows the message (title "Cierre pantallas") and returns false.
    bool pantallas_cerradas(const QString &mensaje);

    // Public entries, used by the menus, the side pane and other screens.
public Q_SLOTS:
    void mnuNueva_Click();
    void mnuSeleccionar_Click();
    void mnuApertura_Click();
    void mnuSalir_Click();
    void mnuClientes_Click();
    void mnuProveedores_Click();
    void mnuFormasPago_Click();
    void mnuTiposIva_Click();
    void mnuCodigosPostales_Click();
    void mnuFacturas_Click();
    void mnuEmisionFacturas_Click();
    void mnuCobrosPagos_Click();
    void mnuActualizarTablas_Click();
    void mnuCompactar_Click();
    void mnuCopiarServidor_Click();
    void mnuHacerCopia_Click();
    void mnuRestablecerCopia_Click();
    void mnuActualizacion_Click();
    void mnuRegistrosFacturacion_Click();
    void mnuEnvioAeat_Click();
    void mnuVerifactu_Click();
    void mnuComprobarCadena_Click();
    void mnuContenido_Click();
    void mnuSoporte_Click();
    void mnuAcercaDe_Click();
    void mnuMostrarMenuLateral_Click();
    void calculadora();
    // "&Ver" menu on grid_activo
    void mnuSeleccionarTodo_Click();
    void mnuInvertirSeleccion_Click();
    void mnuGuardarVista_Click();
    void mnuCargarVista_Click();
    void mnuExportar_Click();
    void mnuTabla_Click();
    void mnuTarjetas_Click();
    void mnuDarFormato_Click();
    void mnuOrdenar_Click();
    void mnuAgrupar_Click();
    void mnuMostrarCampos_Click();
    void mnuConfigurarPagina_Click();
    void vista_preliminar();

public:
    // Menus and entries, by the names the screens and tests use.
    QMenu *mnuEmpresa = nullptr, *mnuVer = nullptr, *mnuMantenimiento = nullptr, *mnuGestion = nullptr,
          *mnuHerramientas = nullptr, *mnuVentana = nullptr, *mnuAyuda = nullptr;
    QAction *actMostrarMenuLateral = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void crea_menus();
    void actualiza_menu_ventana();
    QAction *entrada(QMenu *menu, const QString &texto, void (MDIPrincipal::*slot)(), const QKeySequence &atajo = {});

    QMdiArea *area_ = nullptr;
    QDockWidget *panel_ = nullptr;
    QList<QAction *> acciones_ventanas_;
    QAction *separador_ventanas_ = nullptr;
};

// Ends the program: closes the main window and leaves the event loop.
void termina_programa(int codigo = 0);
// Runs the application's event loop (main() calls it once).
int ejecuta_bucle_principal();
// True once termina_programa() was called in this run (start-up checks it).
bool programa_terminado();
