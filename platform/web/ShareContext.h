// The shared OpenGL context Qt WebEngine reads when it is loaded, for an engine drawn in
// software: one that is never made, which the engine reads and does not use.
#pragma once

#include <QCoreApplication>
#include <QOpenGLContext>

// Loaded after the application is made, Qt WebEngine looks for Qt's global share context; finding
// none, it warns (6.4) or makes a real OpenGL context itself and sets Qt::AA_ShareOpenGLContexts
// too late (6.8). The public way to have one, that attribute set before the application, makes a
// real context with the application: on Wayland, EGL before the window's first frame. No public
// API sets the context; Qt GUI exports its setter, which Qt WebEngine itself declares and calls.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

// Before the engine is loaded, once per process.
inline void GiveEngineAnUnmadeShareContext()
{
    if (qt_gl_global_share_context())
        return;
    qt_gl_set_global_share_context(new QOpenGLContext);
    qAddPostRoutine([] {
        delete qt_gl_global_share_context();
        qt_gl_set_global_share_context(nullptr);
    });
}
