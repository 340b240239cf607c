#pragma once
// What only the eye needs (icons, pictures, a type face) is put on a form when it is first
// polished, just before it is first shown, laid out or grabbed: the forms that start-up builds
// hidden then neither decode images, load the image-format plug-ins nor look up fonts until
// someone looks at them.
#include <functional>

class QWidget;

// Runs `decorate` once, when `widget` is first polished (at once if it already is), under the
// exception guard of the module's application object.
void WhenFirstPolished(QWidget *widget, std::function<void()> decorate);
