// The preview page's half of the editor bridge: the editor calls the four functions below with the
// theme's colours and the image templates to show; a click on a themed element posts its body.
// Nothing here reaches the network or stores anything.
(function () {
    'use strict';

    var root = document.documentElement;
    // Per image frame: the "--u:--d;u:d" pairing text of its track type.
    var pairings = new WeakMap();

    function decodeMap(base64) {
        try {
            // The map is UTF-8; plain ASCII, the usual case, needs no decoding pass. A plain loop
            // otherwise: a mapping callback per character costs a full push several milliseconds.
            var text = atob(base64);
            if (/[\x80-\xff]/.test(text)) {
                var bytes = new Uint8Array(text.length);
                for (var i = 0; i < text.length; ++i)
                    bytes[i] = text.charCodeAt(i);
                text = new TextDecoder().decode(bytes);
            }
            var map = JSON.parse(text);
            return map !== null && typeof map === 'object' ? map : {};
        } catch (e) {
            return {};
        }
    }

    function post(name, body) {
        var handlers = window.webkit && window.webkit.messageHandlers;
        if (handlers && handlers[name])
            handlers[name].postMessage(body);
    }

    function frameRoot(frame) {
        try {
            var doc = frame.contentDocument;
            return doc && doc.documentElement ? doc : null;
        } catch (e) {
            return null; // not the page's own origin: leave it alone
        }
    }

    // The variables a template's ":root {" block declares.
    function declaredNames(doc) {
        var names = [];
        for (var s = 0; s < doc.styleSheets.length; ++s) {
            var rules = doc.styleSheets[s].cssRules;
            for (var r = 0; r < rules.length; ++r) {
                if (rules[r].selectorText !== ':root')
                    continue;
                for (var i = 0; i < rules[r].style.length; ++i) {
                    if (rules[r].style[i].lastIndexOf('--', 0) === 0)
                        names.push(rules[r].style[i]);
                }
            }
        }
        return names;
    }

    // Per document: the variables its ":root" rules declare, as written (a later rule over an
    // earlier one). The rules never change once loaded; the pushes write the element's own style.
    var declaredValues = new WeakMap();

    function rootDeclarations(doc) {
        var values = declaredValues.get(doc);
        if (values)
            return values;
        values = new Map();
        for (var s = 0; s < doc.styleSheets.length; ++s) {
            var rules = doc.styleSheets[s].cssRules;
            for (var r = 0; r < rules.length; ++r) {
                if (rules[r].selectorText !== ':root')
                    continue;
                // One text for the whole block: asking the rule for each variable costs a push
                // several milliseconds on a page with hundreds of them.
                var parts = rules[r].style.cssText.split(';');
                for (var p = 0; p < parts.length; ++p) {
                    var colon = parts[p].indexOf(':');
                    var name = parts[p].slice(0, colon).trim();
                    if (colon > 0 && name.lastIndexOf('--', 0) === 0)
                        values.set(name, parts[p].slice(colon + 1).trim());
                }
            }
        }
        declaredValues.set(doc, values);
        return values;
    }

    // Sets the variables of a document's root element whose values differ from those it is
    // written with (its own style over its ":root" rules); of two values for one variable the
    // later holds. The written value, not the computed one: a variable that refers to another
    // ("var(--2)") computes to that one's colour, never to its own text, so it would be set again
    // at every push, and a value set again unchanged still costs the page a full style pass.
    // Reading computed values would also make the page compute its styles before it next draws.
    function setChanged(element, values) {
        var wanted = new Map();
        for (var i = 0; i < values.length; ++i)
            wanted.set(values[i][0], values[i][1]);
        var declared = rootDeclarations(element.ownerDocument);
        var changed = [];
        wanted.forEach(function (value, name) {
            var written = element.style.getPropertyValue(name);
            if (written === '')
                written = declared.has(name) ? declared.get(name) : null;
            if (written === null || written.trim() !== value.trim())
                changed.push([name, value]);
        });
        for (var c = 0; c < changed.length; ++c)
            element.style.setProperty(changed[c][0], changed[c][1]);
    }

    // The template's own variables take the page's values; a paired variable --u takes the value
    // of its track type's --d.
    function forward(frame) {
        var doc = frameRoot(frame);
        if (!doc)
            return;
        var page = getComputedStyle(root);
        var names = declaredNames(doc);
        var values = [];
        for (var i = 0; i < names.length; ++i) {
            var value = page.getPropertyValue(names[i]).trim();
            if (value)
                values.push([names[i], value]);
        }
        var pairs = (pairings.get(frame) || '').split(';');
        for (var p = 0; p < pairs.length; ++p) {
            var pair = pairs[p].split(':');
            if (pair.length !== 2)
                continue;
            var u = '--' + pair[0].replace(/^-+/, '');
            var d = '--' + pair[1].replace(/^-+/, '');
            var paired = page.getPropertyValue(d).trim();
            if (paired)
                values.push([u, paired]);
        }
        setChanged(doc.documentElement, values);
    }

    function forwardAll() {
        var frames = document.querySelectorAll('iframe[data-image]');
        for (var i = 0; i < frames.length; ++i)
            forward(frames[i]);
    }

    function applyMap(map) {
        var values = [];
        for (var name in map) {
            if (Object.prototype.hasOwnProperty.call(map, name) && /^[0-9]+$/.test(name))
                values.push(['--' + name, String(map[name])]);
        }
        setChanged(root, values);
        forwardAll();
    }

    window.initializeVarColors = function (base64) { applyMap(decodeMap(base64)); };
    window.setVarColorValues = function (base64) { applyMap(decodeMap(base64)); };
    window.setVarColorValue = function (name, value) {
        if (/^--[0-9]+$/.test(name)) {
            root.style.setProperty(name, value);
            forwardAll();
        }
    };

    // Three lists of equal length: image entries, their template pages ("./..."), their pairings.
    window.updateSymbols = function (entries, pages, mappings) {
        var frames = document.querySelectorAll('iframe[data-image]');
        for (var i = 0; i < frames.length; ++i) {
            var frame = frames[i];
            var at = entries.indexOf(frame.getAttribute('data-image'));
            if (at < 0 || typeof pages[at] !== 'string' || pages[at].lastIndexOf('./SVGImages/', 0) !== 0 ||
                pages[at].indexOf('..') >= 0)
                continue;
            pairings.set(frame, mappings[at] || '');
            if (frame.getAttribute('src') !== pages[at])
                frame.setAttribute('src', pages[at]);
            else
                forward(frame);
        }
    };

    document.addEventListener('DOMContentLoaded', function () {
        var frames = document.querySelectorAll('iframe[data-image]');
        for (var i = 0; i < frames.length; ++i)
            frames[i].addEventListener('load', function (event) { forward(event.target); });
    });

    // The innermost element with a click body answers; the page itself does nothing else.
    document.addEventListener('click', function (event) {
        var target = event.target instanceof Element ? event.target.closest('[data-click]') : null;
        if (!target)
            return;
        event.preventDefault();
        event.stopPropagation();
        try {
            post('onClick', JSON.parse(target.getAttribute('data-click')));
        } catch (e) {
            // a malformed body is a page fault: post nothing
        }
    }, true);
})();
