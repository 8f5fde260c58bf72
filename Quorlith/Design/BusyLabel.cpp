#include "Quorlith/Design/BusyLabel.h"

#include "Quorlith/Design/QLSpinner.h"

namespace BusyLabel {

QLSpinner* show(QWidget* button, QLSpinner* spinner, bool busy) {
    if (busy && !spinner) {
        spinner = new QLSpinner(button);
        spinner->hide();
    }
    if (spinner) spinner->setVisible(busy);
    return spinner;
}

}
