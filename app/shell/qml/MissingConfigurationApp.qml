pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Orvenna.Ui

// Shown when the program was built without its backend address and key.
ApplicationWindow {
    visible: false
    color: Theme.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: Math.min(parent.width - 48, 560)
            x: (parent.width - width) / 2
            spacing: 16

            Item { Layout.preferredHeight: 48 }
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "settings"
                size: 64
                color: Theme.primary
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Configurazione Supabase mancante"
                font.pixelSize: 24
                font.weight: Font.ExtraBold
                color: Theme.onSurface
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Avvia l'app passando URL e anon key del progetto Supabase:"
                color: Theme.onSurfaceVariant
            }
            TextArea {
                Layout.fillWidth: true
                Accessible.name: "Comando di configurazione"
                readOnly: true
                selectByMouse: true
                font.family: "monospace"
                padding: 16
                wrapMode: TextEdit.NoWrap
                text: "cmake -B build \\\n  -DSUPABASE_URL=https://abcdefgh.supabase.co \\\n  -DSUPABASE_ANON_KEY=sb_publishable_xxxx…"
                background: Rectangle { radius: 12; color: Theme.surfaceContainerHighest }
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Le stesse variabili valgono per le build APK/AAB/EXE. La service role key non deve mai essere inserita nell'app."
                color: Theme.onSurfaceVariant
            }
        }
    }
}
