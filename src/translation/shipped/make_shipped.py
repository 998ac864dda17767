#!/usr/bin/env python3
"""Writes the translations that come with the program, in the form the program
itself writes translation files: the mark FF FE, UTF-16LE text, CR LF after
every line, the captions section first, the keys in the order of English.txt.

Run it after changing a text here, and commit the files it writes."""

from pathlib import Path

CAPTION_KEYS = [
    "Record1", "Say1", "Stop1", "Save1", "MirandelOrPastovaneNextSentence0", "Exit1", "More1",
    "Microphone1", "About1", "Help1", "TranslateInterface0", "Pause1", "Pause000",
    "MiddleButtonInAnyProgram0", "RightButtonInAnyProgram0", "Save0", "PausePlayers0",
    "HearOriginal0",
    "StateIdle0", "StateRecording0", "StateSaying0", "StatePaused0",
]
HINT_KEYS = [
    "Record1", "Say1", "Pause1", "MiddleButtonInAnyProgram0", "RightButtonInAnyProgram0", "Save0",
    "StateIdle0", "StateRecording0", "StateSaying0", "StatePaused0",
]

# The words for the recorder's state (StateIdle0 ... StatePaused0): a name,
# and a description that screen readers read and the tooltip shows.
STATE_WORDS = {
    "German": (
        ["Bereit", "Aufnahme", "Wiedergabe", "Angehalten"],
        ["Bereit: es wird nichts aufgenommen oder abgespielt", "Aufnahme: Enter beendet sie und spielt sie ab",
         "Wiedergabe: die Aufnahme wird abgespielt", "Angehalten: die Pause-Schaltfläche setzt fort"],
    ),
    "French": (
        ["Inactif", "Enregistrement", "Écoute", "En pause"],
        ["Inactif : rien n'est enregistré ni joué", "Enregistrement : Entrée l'arrête et le fait écouter",
         "Écoute : l'enregistrement est joué", "En pause : le bouton pause reprend"],
    ),
    "Spanish": (
        ["Inactivo", "Grabando", "Reproduciendo", "En pausa"],
        ["Inactivo: no se graba ni se reproduce nada", "Grabando: Intro la detiene y la reproduce",
         "Reproduciendo: se reproduce la grabación", "En pausa: el botón de pausa continúa"],
    ),
    "Russian": (
        ["Ожидание", "Запись", "Воспроизведение", "Пауза"],
        ["Ожидание: ничего не записывается и не воспроизводится", "Запись: Enter останавливает её и воспроизводит",
         "Воспроизведение: запись воспроизводится", "Пауза: кнопка паузы продолжает"],
    ),
    "Ukrainian": (
        ["Очікування", "Запис", "Відтворення", "Пауза"],
        ["Очікування: нічого не записується і не відтворюється", "Запис: Enter зупиняє його й відтворює",
         "Відтворення: запис відтворюється", "Пауза: кнопка паузи продовжує"],
    ),
}

# Each language: 18 captions, then 6 hints, in the order of the keys above;
# the state words follow each.
TRANSLATIONS = {
    "German": (
        ["Aufnehmen", "Anhören", "Stopp", "Speichern...", "Mirandel oder Pastovane: nächster Satz",
         "Beenden", "Mehr", "Mikrofon", "Info", "Hilfe", "Oberfläche übersetzen...", "P", "Pause",
         "Mittlere Maustaste in jedem Programm", "Rechte Maustaste in jedem Programm", "S",
         "Player anhalten, während ich nachspreche", "Erst das Original hören, dann meine Aufnahme"],
        ["Enter", "Enter", "Pause", "Mittlere Maustaste in jedem Programm", "Rechte Maustaste in jedem Programm",
         "Speichern! Rechte Maustaste - speichern und abspielen!"],
    ),
    "French": (
        ["Enregistrer", "Écouter", "Arrêter", "Sauvegarder...", "Mirandel ou Pastovane : phrase suivante",
         "Quitter", "Autres", "Microphone", "À propos", "Aide", "Traduire l'interface...", "P", "Pause",
         "Bouton du milieu dans tous les programmes", "Bouton droit dans tous les programmes", "S",
         "Mettre les lecteurs en pause pendant que je répète",
         "Entendre l'original avant mon enregistrement"],
        ["Entrée", "Entrée", "Pause", "Bouton du milieu dans tous les programmes",
         "Bouton droit dans tous les programmes",
         "Sauvegarder ! Bouton droit - sauvegarder et écouter !"],
    ),
    "Spanish": (
        ["Grabar", "Escuchar", "Detener", "Guardar...", "Mirandel o Pastovane: siguiente frase",
         "Salir", "Más", "Micrófono", "Acerca de", "Ayuda", "Traducir la interfaz...", "P", "Pausa",
         "Botón central en cualquier programa", "Botón derecho en cualquier programa", "G",
         "Pausar los reproductores mientras repito", "Escuchar el original antes de mi grabación"],
        ["Intro", "Intro", "Pausa", "Botón central en cualquier programa", "Botón derecho en cualquier programa",
         "¡Guardar! Botón derecho - ¡guardar y reproducir!"],
    ),
    "Russian": (
        ["Запись", "Слушать", "Стоп", "Сохранить...", "Mirandel или Pastovane: следующее предложение",
         "Выход", "Ещё", "Микрофон", "О программе", "Справка", "Перевести интерфейс...", "П", "Пауза",
         "Средняя кнопка в любой программе", "Правая кнопка в любой программе", "С",
         "Приостанавливать плееры, пока я повторяю", "Слушать оригинал перед моей записью"],
        ["Enter", "Enter", "Пауза", "Средняя кнопка в любой программе", "Правая кнопка в любой программе",
         "Сохранить! Правая кнопка - сохранить и прослушать!"],
    ),
    "Ukrainian": (
        ["Запис", "Слухати", "Стоп", "Зберегти...", "Mirandel або Pastovane: наступне речення",
         "Вихід", "Більше", "Мікрофон", "Про програму", "Довідка", "Перекласти інтерфейс...", "П", "Пауза",
         "Середня кнопка в будь-якій програмі", "Права кнопка в будь-якій програмі", "Ф",
         "Призупиняти плеєри, поки я повторюю", "Слухати оригінал перед моїм записом"],
        ["Enter", "Enter", "Пауза", "Середня кнопка в будь-якій програмі", "Права кнопка в будь-якій програмі",
         "Зберегти! Права кнопка - зберегти й прослухати!"],
    ),
}


def lines_of(captions, hints):
    assert len(captions) == len(CAPTION_KEYS) and len(hints) == len(HINT_KEYS)
    lines = ["[FormCorvantis_Captions]"]
    lines += [f"{key}={value}" for key, value in zip(CAPTION_KEYS, captions)]
    lines.append("[FormCorvantis_Hints]")
    lines += [f"{key}={value}" for key, value in zip(HINT_KEYS, hints)]
    for line in lines:
        assert "\r" not in line and "\n" not in line and "/" not in line.partition("=")[2]
    return lines


def main():
    folder = Path(__file__).resolve().parent
    for language, (captions, hints) in TRANSLATIONS.items():
        state_names, state_descriptions = STATE_WORDS[language]
        text = "".join(line + "\r\n" for line in lines_of(captions + state_names, hints + state_descriptions))
        (folder / f"{language}.txt").write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
