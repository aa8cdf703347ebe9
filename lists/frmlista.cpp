#include "lists/frmlista.h"
#include "app/MDIPrincipal.h"
#include "app/frmAyuda.h"
#include "app/controles.h"
#include "app/mensajes.h"
#include "data/declaraciones.h"
#include "views/frmimpresion.h"
#include "views/rejilla.h"
#include "views/rutinas_rejilla.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using controles::etiqueta;

namespace {

const QStringList kSignos = {"=", "<", ">", "<>", "<=", ">=", "Contiene"};

} // namespace

frmlista::frmlista(const MiembroLista &miembro, QWidget *padre) : QWidget(padre), miembro_(miembro) {
    setWindowTitle(miembro_.titulo_ventana);
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    crea_barra();
    capa->addWidget(Toolbar1);
    crea_titulo();
    crea_busqueda();
    GridEx = new Rejilla(this);
    GridEx->setObjectName("GridEx");
    separador = new QSplitter(Qt::Vertical, this);
    separador->setObjectName("separador");
    separador->setChildrenCollapsible(true);
    separador->addWidget(picbusca);
    separador->addWidget(GridEx);
    separador->setStretchFactor(1, 1);
    capa->addWidget(separador, 1);
}

frmlista::~frmlista() {
    if (grid_activo == GridEx) {
        grid_activo = nullptr;
        if (auto *p = MDIPrincipal::instancia())
            p->habilita_ver(false);
    }
}

// ---------------------------------------------------------------- building

void frmlista::crea_barra() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    agrega_boton("nuevo", "Nuevo", "Nuevo Concepto", QStyle::SP_FileIcon);
    agrega_boton("editar", "Editar", {}, QStyle::SP_FileDialogContentsView);
    agrega_boton("borrar", "Borrar", "Borrar Concepto", QStyle::SP_TrashIcon);
    agrega_boton("buscar", "Buscar", "Buscar Concepto", QStyle::SP_FileDialogDetailedView);
    agrega_boton("refrescar", "Refrescar", {}, QStyle::SP_BrowserReload);
    agrega_boton("preliminar", "Preliminar", "Vista preliminar de la impresión.", QStyle::SP_FileDialogInfoView);
    agrega_boton("imprimir", "Imprimir", {}, QStyle::SP_DialogSaveButton);
    agrega_boton("ayuda", "Ayuda", {}, QStyle::SP_DialogHelpButton);
    agrega_boton("salir", "Cerrar", {}, QStyle::SP_DialogCloseButton);
}

QToolButton *frmlista::agrega_boton(const QString &clave, const QString &texto, const QString &ayuda,
                                    QStyle::StandardPixmap icono) {
    auto *b = new QToolButton(Toolbar1);
    b->setObjectName(clave);
    b->setText(texto);
    b->setToolTip(ayuda.isEmpty() ? texto : ayuda);
    b->setAccessibleName(texto);
    if (icono != QStyle::SP_CustomBase)
        b->setIcon(style()->standardIcon(icono));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    connect(b, &QToolButton::clicked, this, [this, clave] { pulsa(clave); });
    // keep "Cerrar" last
    QToolButton *salir = Toolbar1->findChild<QToolButton *>("salir", Qt::FindDirectChildrenOnly);
    QAction *antes = nullptr;
    if (salir && clave != "salir")
        for (QAction *a : Toolbar1->actions())
            if (Toolbar1->widgetForAction(a) == salir)
                antes = a;
    if (antes)
        Toolbar1->insertWidget(antes, b);
    else
        Toolbar1->addWidget(b);
    return b;
}

void frmlista::crea_titulo() {
    auto *pictitulo = new QFrame(this);
    pictitulo->setObjectName("pictitulo");
    pictitulo->setStyleSheet("#pictitulo { background:#2f5f8f; } QLabel { color:white; }");
    auto *capa = new QHBoxLayout(pictitulo);
    capa->setContentsMargins(8, 4, 8, 4);
    lbltitulo = new QLabel(miembro_.titulo, pictitulo);
    lbltitulo->setObjectName("lbltitulo");
    QFont f = lbltitulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lbltitulo->setFont(f);
    txtfiltro = new QLineEdit(pictitulo);
    txtfiltro->setObjectName("txtfiltro");
    txtfiltro->setClearButtonEnabled(false);
    txtfiltro->setMaximumWidth(260);
    cmdlimpiar2 = new QPushButton("Limpiar", pictitulo);
    cmdlimpiar2->setObjectName("cmdlimpiar2");
    capa->addWidget(lbltitulo);
    capa->addStretch();
    capa->addWidget(etiqueta("Búsqueda &rápida", txtfiltro, pictitulo));
    capa->addWidget(txtfiltro);
    capa->addWidget(cmdlimpiar2);
    layout()->addWidget(pictitulo);
    connect(txtfiltro, &QLineEdit::textEdited, this, [this](const QString &t) { enlaza(sentencia_filtro(t), true); });
    connect(cmdlimpiar2, &QPushButton::clicked, this, &frmlista::cmdlimpiar2_Click);
}

void frmlista::crea_busqueda() {
    picbusca = new QWidget(this);
    picbusca->setObjectName("picbusca");
    auto *capa = new QVBoxLayout(picbusca);
    capa->setContentsMargins(4, 4, 4, 4);
    framebuscar = new QGroupBox("Buscar", picbusca);
    framebuscar->setObjectName("framebuscar");
    capa->addWidget(framebuscar);

    cmbcolumna = new QComboBox(framebuscar);
    cmbcolumna->setObjectName("cmbcolumna");
    cmbsigno = new QComboBox(framebuscar);
    cmbsigno->setObjectName("cmbsigno");
    cmbsigno->addItems(kSignos);
    txtbusca = new QLineEdit(framebuscar);
    txtbusca->setObjectName("txtbusca");
    txtbusca->installEventFilter(this);
    cmbsiono = new QComboBox(framebuscar);
    cmbsiono->setObjectName("cmbsiono");
    cmbsiono->addItems({"Sí", "No"});
    cmbsiono->hide();
    dtfecha = controles::fecha("dtfecha", framebuscar);
    dtfecha->hide();
    cmdanadir = new QPushButton("&Añadir", framebuscar);
    cmdanadir->setObjectName("cmdañadir");
    cmdborrar = new QPushButton("&Borrar", framebuscar);
    cmdborrar->setObjectName("cmdborrar");
    cmdbuscar = new QPushButton("B&uscar", framebuscar);
    cmdbuscar->setObjectName("cmdbuscar");
    cmdlimpiar = new QPushButton("&Limpiar", framebuscar);
    cmdlimpiar->setObjectName("cmdlimpiar");
    lstbusqueda = new QTreeWidget(framebuscar);
    lstbusqueda->setObjectName("lstbusqueda");
    lstbusqueda->setRootIsDecorated(false);
    lstbusqueda->setHeaderLabels({"idcampo", "idsort", "idtipo", "Campo", "Signo", "Valor"});
    for (int i = 0; i < 3; ++i)
        lstbusqueda->hideColumn(i);
    lstbusqueda->setAccessibleName("Condiciones de búsqueda");
    lblcolumna = new QLabel(framebuscar);
    lblidcolumna = new QLabel(framebuscar);
    lblidtipo = new QLabel(framebuscar);
    lblsort = new QLabel(framebuscar);
    for (QLabel *l : {lblcolumna, lblidcolumna, lblidtipo, lblsort})
        l->hide();
    lblcolumna->setObjectName("lblcolumna");
    lblidcolumna->setObjectName("lblidcolumna");
    lblidtipo->setObjectName("lblidtipo");
    lblsort->setObjectName("lblsort");

    auto *g = new QGridLayout(framebuscar);
    g->addWidget(etiqueta("&Columna", cmbcolumna, framebuscar), 0, 0);
    g->addWidget(etiqueta("&Signo", cmbsigno, framebuscar), 0, 1);
    g->addWidget(etiqueta("&Valor", txtbusca, framebuscar), 0, 2);
    g->addWidget(cmbcolumna, 1, 0);
    g->addWidget(cmbsigno, 1, 1);
    auto *valores = new QHBoxLayout;
    valores->addWidget(txtbusca);
    valores->addWidget(cmbsiono);
    valores->addWidget(dtfecha);
    g->addLayout(valores, 1, 2);
    auto *botones = new QVBoxLayout;
    for (QPushButton *b : {cmdanadir, cmdborrar, cmdbuscar, cmdlimpiar})
        botones->addWidget(b);
    botones->addStretch();
    g->addWidget(lstbusqueda, 2, 0, 1, 3);
    g->addLayout(botones, 0, 3, 3, 1);

    connect(cmbcolumna, &QComboBox::activated, this, &frmlista::columna_elegida);
    connect(cmdanadir, &QPushButton::clicked, this, &frmlista::cmdanadir_Click);
    connect(cmdborrar, &QPushButton::clicked, this, &frmlista::cmdborrar_Click);
    connect(cmdbuscar, &QPushButton::clicked, this, &frmlista::cmdbuscar_Click);
    connect(cmdlimpiar, &QPushButton::clicked, this, &frmlista::cmdlimpiar_Click);
}

void frmlista::inicia() {
    GridEx->fija_multiseleccion(true);
    GridEx->fija_permite_borrar(true);
    GridEx->fija_permite_editar(false);
    GridEx->fija_caja_agrupar(true);
    GridEx->fija_texto_caja_agrupar("Arrastre Cabecera de Columna aqui para agrupar.");
    GridEx->fija_navegador(miembro_.navegador);
    disena_columnas();
    conecta_rejilla();
    for (const auto &[clave, entradas] : {std::pair{QString("preliminar"), menu_preliminar()},
                                           std::pair{QString("imprimir"), menu_imprimir()},
                                           std::pair{QString("nuevo"), menu_nuevo()}})
        menu_de(clave, entradas);
    menu_de("buscar", {{"cualquier", "Cualquier parte"}, {"principio", "Al principio"}});

    GridEx->fija_cadena_conexion(miembro_.indice ? cadena_indice() : cadena_conexion);
    // the first page on screen at once, the rest read a moment later
    enlaza(miembro_.sql_apertura.isEmpty() ? miembro_.sql_carga : miembro_.sql_apertura, true);
    abre_busqueda(false);
    cmbcolumna->clear();
    cmbcolumna->addItem("(Ninguno)", -1);
    for (int i = 0; i < GridEx->columnas(); ++i)
        cmbcolumna->addItem(GridEx->columna(i).titulo(), i);
    cmbcolumna->setCurrentIndex(0);
}

void frmlista::menu_de(const QString &clave, const QList<QPair<QString, QString>> &entradas) {
    QToolButton *b = boton(clave);
    if (!b || entradas.isEmpty())
        return;
    auto *m = new QMenu(b);
    for (const auto &[k, texto] : entradas) {
        QAction *a = m->addAction(texto);
        a->setObjectName(k);
        connect(a, &QAction::triggered, this, [this, k] { pulsa(k); });
    }
    b->setMenu(m);
    b->setPopupMode(QToolButton::MenuButtonPopup);
}

QList<QPair<QString, QString>> frmlista::menu_imprimir() const {
    return {{"ipagos", "Pagos pendientes"}, {"igeneral", "General"}};
}

void frmlista::conecta_rejilla() {
    connect(GridEx, &Rejilla::cabecera_pulsada, this, [this](int c) { ordena_columna(GridEx, c); });
    connect(GridEx, &Rejilla::cabecera_grupo_pulsada, this, [this](int nivel) {
        controles::CursorEspera reloj;
        QList<ClaveOrden> g = GridEx->grupos();
        if (nivel >= 0 && nivel < g.size()) {
            g[nivel].orden = g[nivel].orden == Orden::Ascendente ? Orden::Descendente : Orden::Ascendente;
            GridEx->fija_grupos(g);
        }
    });
    connect(GridEx, &Rejilla::antes_de_agrupar, this, [this](bool &cancelar) {
        if (buscando_) {
            mensajes::avisa("No puede agrupar mientras realiza una búsqueda", "Error", this);
            cancelar = true;
        }
    });
    connect(GridEx, &Rejilla::doble_clic, this, [this] {
        if (GridEx->fila_actual() > 0 && !GridEx->valor(0).isNull())
            edita();
    });
    connect(GridEx, &Rejilla::antes_de_borrar, this, [this](bool &cancelar) { antes_de_borrar(cancelar); });
    connect(GridEx, &Rejilla::raton_soltado, this, [this](Qt::MouseButton, const QPoint &punto, int) {
        const int c = GridEx->columna_en(punto);
        if (c < 0 || GridEx->fila_actual() <= 0)
            return;
        const QVariant v = GridEx->valor(c);
        txtbusca->setText(v.isNull() ? QString() : GridEx->texto(c));
    });
}

// ---------------------------------------------------------------- binding

void frmlista::enlaza(const QString &sql, bool rapido) {
    GridEx->fija_origen(sql);
    try {
        // taken before reading: what another desk saves while the rows are read shows next time
        const auto firma = firma_cambios(conexion);
        if (rapido)
            GridEx->reenlaza_rapido();
        else
            GridEx->reenlaza();
        firma_ = firma;
        GridEx->fija_conserva_orden(true);
    } catch (const bd::ErrorBD &e) {
        mensajes::error("No se puede realizar la consulta:\n" + e.texto(),
                        "Error", this);
    }
}

void frmlista::recarga() {
    const int fila = GridEx->fila_actual();
    try {
        const auto firma = firma_cambios(conexion);
        GridEx->reenlaza();
        firma_ = firma;
        GridEx->fija_conserva_orden(true);
        if (fila > 0 && fila <= GridEx->filas())
            GridEx->mueve_a(fila);
        GridEx->refresca();
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.texto(), "Error", this);
    }
}

bool frmlista::datos_cambiados() { return firma_cambios(conexion) != firma_; }

void frmlista::activa() {
    grid_activo = GridEx;
    if (auto *p = MDIPrincipal::instancia())
        p->habilita_ver(true);
}

void frmlista::closeEvent(QCloseEvent *e) {
    if (grid_activo == GridEx) {
        grid_activo = nullptr;
        if (auto *p = MDIPrincipal::instancia())
            p->habilita_ver(false);
    }
    e->accept();
}

// ---------------------------------------------------------------- search panel

void frmlista::columna_elegida(int indice) {
    const int c = cmbcolumna->itemData(indice).toInt();
    if (indice <= 0 || c < 0)
        return;
    const ColumnaRejilla &col = GridEx->columna(c);
    lblcolumna->setText(col.titulo());
    lblidcolumna->setText(col.campo());
    lblidtipo->setText(QString::number(int(col.tipo_edicion())));
    lblsort->setText(QString::number(int(col.tipo_orden())));
    if (col.tipo_edicion() == TipoEdicion::Lista) {
        txtbusca->setStyleSheet("background:yellow;");
        txtbusca->setText("Pulse F2 para buscar");
    } else {
        txtbusca->setStyleSheet({});
        txtbusca->clear();
    }
    txtbusca->setVisible(col.tipo_edicion() != TipoEdicion::Casilla && col.tipo_edicion() != TipoEdicion::Calendario);
    cmbsiono->setVisible(col.tipo_edicion() == TipoEdicion::Casilla);
    dtfecha->setVisible(col.tipo_edicion() == TipoEdicion::Calendario);
}

bool frmlista::eventFilter(QObject *obj, QEvent *ev) {
    if (obj == txtbusca) {
        if (ev->type() == QEvent::FocusIn) {
            QMetaObject::invokeMethod(txtbusca, &QLineEdit::selectAll, Qt::QueuedConnection);
        } else if (ev->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(ev);
            if (k->key() == Qt::Key_F2) {
                const int c = cmbcolumna->currentData().toInt();
                if (c >= 0 && GridEx->columna(c).tipo_edicion() == TipoEdicion::Lista)
                    busca_f2(c);
                return true;
            }
            if (lblsort->text() == "2" && cmbcolumna->currentIndex() > 0) {
                const QString t = k->text();
                if (!t.isEmpty() && t[0].unicode() >= 32 && !(k->modifiers() & Qt::ControlModifier) &&
                    solo_numeros(t[0].unicode()) == 0)
                    return true;
            }
        }
    }
    return QWidget::eventFilter(obj, ev);
}

void frmlista::cmdanadir_Click() {
    if (cmbcolumna->currentIndex() <= 0)
        return;
    if (!txtbusca->isHidden() && txtbusca->text().isEmpty())
        return;
    const QString orden = lblsort->text();
    const QString signo = cmbsigno->currentText();
    if (signo == "Contiene" && (orden == "2" || orden == "3")) {
        mensajes::error("No puede añadir esa condición de búsqueda", "Error", this);
        return;
    }
    QString valor;
    if (!cmbsiono->isHidden())
        valor = cmbsiono->currentText();
    else if (!dtfecha->isHidden())
        valor = dtfecha->date().toString("dd/MM/yyyy");
    else {
        valor = txtbusca->text();
        if (orden == "2")
            valor.replace(',', '.');
    }
    auto *i = new QTreeWidgetItem(lstbusqueda, {lblidcolumna->text(), orden, lblidtipo->text(), lblcolumna->text(), signo, valor});
    lstbusqueda->setCurrentItem(i);
    cmbcolumna->setCurrentIndex(0);
    cmbsigno->setCurrentIndex(0);
    txtbusca->setStyleSheet({});
    txtbusca->clear();
    txtbusca->show();
    cmbsiono->hide();
    dtfecha->hide();
    lblsort->clear();
}

void frmlista::cmdborrar_Click() {
    if (QTreeWidgetItem *i = lstbusqueda->currentItem())
        delete i;
}

QList<CondicionBusqueda> frmlista::condiciones() const {
    QList<CondicionBusqueda> r;
    for (int i = 0; i < lstbusqueda->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *it = lstbusqueda->topLevelItem(i);
        r.append({it->text(0), it->text(1), it->text(2), it->text(3), it->text(4), it->text(5)});
    }
    return r;
}

QString frmlista::condicion_sql(const CondicionBusqueda &c) const {
    // The field comes from a designed column; the operator from the fixed list.
    if (!kSignos.contains(c.signo))
        throw bd::ErrorBD(bd::ErrorSintaxis, "Operador no válido");
    const QString campo = "[" + c.campo + "]";
    const QString op = c.signo;
    if (c.tipo == "2")
        return campo + op + (c.valor == "Sí" ? "true" : "false");
    if (c.tipo == "4") {
        const QDate f = QDate::fromString(c.valor, "dd/MM/yyyy");
        if (!f.isValid())
            throw bd::ErrorBD(bd::ErrorSintaxis, "Fecha no válida: " + c.valor);
        return campo + op + "#" + f.toString("MM/dd/yy") + "#";
    }
    if (c.signo == "Contiene")
        return campo + " like '%" + bd::escapa_like(c.valor) + "%' escape '\\'";
    if (c.orden == "2") {
        bool ok = false;
        const double d = c.valor.toDouble(&ok);
        if (!ok)
            throw bd::ErrorBD(bd::ErrorSintaxis, "No es un número: " + c.valor);
        return campo + op + bd::numero_sql(d);
    }
    return campo + op + bd::comillas(c.valor);
}

QString frmlista::sentencia_busqueda() const {
    QStringList partes;
    for (const CondicionBusqueda &c : condiciones())
        partes << condicion_sql(c);
    QString sql = miembro_.busqueda_inicio + partes.join(" and ");
    if (!miembro_.busqueda_fin.isEmpty())
        sql += " " + miembro_.busqueda_fin;
    return sql;
}

void frmlista::cmdbuscar_Click() {
    if (lstbusqueda->topLevelItemCount() == 0)
        return;
    try {
        enlaza(sentencia_busqueda());
    } catch (const bd::ErrorBD &e) {
        mensajes::error(e.descripcion(), "Error", this);
    }
}

void frmlista::cmdlimpiar_Click() {
    lstbusqueda->clear();
    enlaza(miembro_.sql_carga);
}

void frmlista::cmdlimpiar2_Click() {
    cmdlimpiar_Click();
    txtfiltro->clear();
    txtfiltro->setFocus();
}

QString frmlista::sentencia_filtro(const QString &texto) const {
    const QString patron = (filtro_al_principio_ ? QString() : QString("%")) + bd::escapa_like(texto) + "%";
    QString sql = miembro_.filtro_inicio + "'" + patron + "' escape '\\'";
    if (!miembro_.filtro_fin.isEmpty())
        sql += " " + miembro_.filtro_fin;
    return sql;
}

void frmlista::abre_busqueda(bool abrir) {
    if (abrir) {
        GridEx->limpia_grupos();
        picbusca->show();
        const int alto = framebuscar->sizeHint().height() + 8;
        separador->setSizes({alto, qMax(100, separador->height() - alto)});
    } else {
        picbusca->hide();
        separador->setSizes({0, separador->height()});
    }
    // the pane keeps its height: it is opened and closed only by the "buscar" key
    if (separador->handle(1))
        separador->handle(1)->setEnabled(false);
    buscando_ = abrir;
}

// ---------------------------------------------------------------- toolbar

QToolButton *frmlista::boton(const QString &clave) const {
    return Toolbar1->findChild<QToolButton *>(clave, Qt::FindDirectChildrenOnly);
}

bool frmlista::accion(const QString &) { return false; }

void frmlista::pulsa(const QString &clave) {
    if (accion(clave))
        return;
    if (clave == "nuevo") {
        if (menu_nuevo().isEmpty())
            abre_editor(true);
        else if (QToolButton *b = boton("nuevo"))
            b->showMenu();
    } else if (clave == "editar") {
        edita();
    } else if (clave == "borrar") {
        borra();
    } else if (clave == "buscar") {
        abre_busqueda(!buscando_);
    } else if (clave == "refrescar") {
        recarga();
    } else if (clave == "preliminar") {
        if (QToolButton *b = boton("preliminar"); b && b->menu())
            b->showMenu();
    } else if (clave == "imprimir" || clave == "igeneral") {
        imprimir();
    } else if (clave == "ayuda") {
        ayuda();
    } else if (clave == "salir") {
        if (auto *sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
            sub->close();
        else
            close();
    } else if (clave == "cualquier" || clave == "principio") {
        // where the quick filter looks for the typed text: anywhere in the name, or at its start
        filtro_al_principio_ = clave == "principio";
        if (!txtfiltro->text().isEmpty())
            enlaza(sentencia_filtro(txtfiltro->text()));
    }
}

void frmlista::edita() {
    if (GridEx->fila_actual() <= 0)
        return;
    const QVariant v = GridEx->valor(0);
    if (v.isNull() || v.toString().isEmpty())
        return;
    modo_edicion = "MODIFICAR";
    codigo_seleccionado = v.toString();
    abre_editor(false);
}

void frmlista::borra() {
    if (GridEx->filas() == 0)
        return;
    GridEx->borra_seleccionadas();
    recarga();
}

void frmlista::ayuda() {
    pagina_ayuda = miembro_.pagina_ayuda;
    muestra_ayuda(pagina_ayuda, this, false);
}

// ---------------------------------------------------------------- printing

QString frmlista::sentencia_seleccion() const {
    QStringList valores;
    for (int fila : GridEx->filas_seleccionadas()) {
        const QVariant v = GridEx->dato(fila, 0);
        if (v.isNull())
            continue;
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (ok)
            valores << QString::number(n);
    }
    if (valores.isEmpty() || miembro_.campo_formula.isEmpty())
        return formula_defecto();
    QString f = "(" + miembro_.campo_formula + "=" + valores.first();
    for (int i = 1; i < valores.size(); ++i)
        f += " or " + miembro_.campo_formula + "=" + valores[i];
    return f + ") ";
}

void frmlista::pide_informe(const QString &fichero, const QString &formula, bool directo) {
    fichero_informe = ruta_empresa + fichero;
    formula_seleccion = formula;
    imprimir_directo = directo;
    abre_informe(this);
}
