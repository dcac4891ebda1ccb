pragma ComponentBehavior: Bound
import QtQuick
import Orvenna.Ui
import Orvenna.Settings

// A legal document of the route, its placeholders filled for the session's restaurant.
LegalPage {
    fields: legalFields.values

    LegalFields { id: legalFields }
}
