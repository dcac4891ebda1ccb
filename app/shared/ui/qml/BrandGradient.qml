import QtQuick
import Orvenna.Ui

// The brand background of the home header and the staff card: from primary to the
// colour 65 % of the way to tertiary.
Gradient {
    orientation: Gradient.Horizontal

    GradientStop { position: 0; color: Theme.primary }
    GradientStop { position: 1; color: Theme.brandGradientEnd }
}
