// Checks of the Dart package without a Dart SDK, on the package's syntax trees (tree-sitter's Dart
// grammar):
//   node check_dart.mjs parse PACKAGE            every .dart file parses as Dart
//   node check_dart.mjs contract PACKAGE ROUTES HEADER OUT.json
//        the channel methods Dart calls are exactly the native dispatcher's (ROUTES, its route
//        table), the dart:ffi signatures match the C exports of HEADER, and OUT.json lists each
//        call with the Dart-declared types of its arguments, for the native contract test.
//   node check_dart.mjs selftest FIXTURES ROUTES HEADER
//        the checks above report every fault planted in the packages under FIXTURES.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Parser, Language } from 'web-tree-sitter';

const here = path.dirname(fileURLToPath(import.meta.url));
await Parser.init();
const parser = new Parser();
parser.setLanguage(await Language.load(path.join(here, 'node_modules/tree-sitter-wasms/out/tree-sitter-dart.wasm')));

const problems = [];
const fail = (message) => problems.push(message);

function dartFiles(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return entry.name.startsWith('.') || entry.name === 'build' ? [] : dartFiles(full);
    return entry.name.endsWith('.dart') ? [full] : [];
  });
}

function* walk(node) {
  yield node;
  for (const child of node.namedChildren) yield* walk(child);
}

function parseAll(pkg) {
  const files = dartFiles(pkg);
  if (files.length === 0) fail(`no Dart files under ${pkg}`);
  return files.map((file) => {
    const tree = parser.parse(fs.readFileSync(file, 'utf8'));
    for (const node of walk(tree.rootNode)) {
      if (node.type === 'ERROR' || node.isMissing) {
        const at = node.startPosition;
        fail(`${path.relative(pkg, file)}:${at.row + 1}:${at.column + 1}: not Dart: ${node.text.slice(0, 60)}`);
      }
    }
    return { file, root: tree.rootNode };
  });
}

// Declared types: a declaration's type text, from its type_identifier (and type_arguments).
function typeText(nodes) {
  if (nodes[0]?.type === 'void_type') return 'void';
  const start = nodes.findIndex((n) => n.type === 'type_identifier');
  if (start < 0) return null;
  let text = nodes[start].text;
  if (nodes[start + 1]?.type === 'type_arguments') text += nodes[start + 1].text;
  return text;
}

// Class, enum and typedef declarations of the whole package, by name.
function declarations(trees) {
  const fields = new Map();  // type name -> Map(field -> type)
  const typedefs = new Map();
  for (const { root } of trees) {
    for (const node of walk(root)) {
      if (node.type === 'class_definition' || node.type === 'enum_declaration') {
        const name = node.childForFieldName('name')?.text ?? node.namedChildren.find((n) => n.type === 'identifier')?.text;
        const body = node.namedChildren.find((n) => n.type === 'class_body' || n.type === 'enum_body');
        const members = new Map();
        for (const declaration of body?.namedChildren ?? []) {
          if (declaration.type !== 'declaration') continue;
          const type = typeText(declaration.namedChildren);
          for (const id of walk(declaration)) {
            if (id.type === 'initialized_identifier') members.set(id.namedChildren[0].text, type);
          }
        }
        fields.set(name, members);
      }
      if (node.type === 'type_alias') typedefs.set(node.namedChildren[0].text, node.namedChildren[1]);
    }
  }
  return { fields, typedefs };
}

// The parameters and locals in scope at `node`: the enclosing function's formal parameters.
function scope(node, fields) {
  const names = new Map();
  for (let at = node; at; at = at.parent) {
    if (at.type === 'function_body') {
      const signature = at.previousNamedSibling;
      for (const p of signature ? walk(signature) : []) {
        if (p.type !== 'formal_parameter') continue;
        const id = p.namedChildren.filter((n) => n.type === 'identifier').pop();
        const type = typeText(p.namedChildren);
        if (id && type && !names.has(id.text)) names.set(id.text, type);
      }
    }
    if (at.type === 'class_definition') {
      const name = at.namedChildren.find((n) => n.type === 'identifier').text;
      for (const [field, type] of fields.get(name) ?? []) if (!names.has(field)) names.set(field, type);
    }
  }
  return names;
}

// An expression given as a primary and its selectors: its declared type, or null.
function expressionType(parts, names, fields) {
  const [first, ...selectors] = parts;
  let type = null;
  if (first.type === 'decimal_integer_literal' || first.type === 'hex_integer_literal') type = 'int';
  else if (first.type === 'string_literal') type = 'String';
  else if (first.type === 'identifier') type = names.get(first.text) ?? null;
  for (const selector of selectors) {
    const member = [...walk(selector)].find((n) => n.type === 'identifier')?.text;
    if (!type || !member) return null;
    type = member === 'length' && type.startsWith('List') ? 'int' : fields.get(type)?.get(member) ?? null;
  }
  return type;
}

// The elements of a list literal or the values of a map pair: a primary with its selectors each.
function groups(nodes) {
  const out = [];
  for (const node of nodes) {
    if (node.type === 'type_arguments') continue;
    if (node.type === 'selector' && out.length) out[out.length - 1].push(node);
    else out.push([node]);
  }
  return out;
}

function describe(parts, names, fields, where) {
  const type = expressionType(parts, names, fields);
  const text = parts.map((p) => p.text).join('');
  if (!type) fail(`${where}: cannot tell the declared type of ${text}`);
  return { text, type };
}

function leftmost(node) {
  while (node.namedChildCount) node = node.namedChildren[0];
  return node;
}

// Every invoke('method', arguments) of the package, with its argument shape and types.
function channelCalls(trees, fields) {
  const calls = [];
  for (const { file, root } of trees) {
    for (const node of walk(root)) {
      const children = node.namedChildren;
      for (let i = 0; i < children.length; ++i) {
        let method = null;
        let argument = null;
        const where = `${path.basename(file)}:${children[i].startPosition.row + 1}`;
        if (children[i].type === 'identifier' && children[i].text === 'invoke' && children[i + 1]?.type === 'selector') {
          const args = [...walk(children[i + 1])].find((n) => n.type === 'arguments');
          if (!args) continue;
          const list = args.namedChildren.filter((n) => n.type === 'argument' || n.type === 'named_argument');
          method = list[0]?.namedChildren[0];
          argument = list[1] ?? null;
        } else if (node.type === 'relational_expression' && children[0]?.type === 'relational_expression' &&
                   leftmost(children[0]).text === 'invoke' && children[i].type === 'parenthesized_expression') {
          // invoke<T>('name') with one argument reads as a comparison in this grammar: `invoke < T > (...)`.
          method = children[i].namedChildren[0];
        } else {
          continue;
        }
        if (method?.type !== 'string_literal') {
          fail(`${where}: a channel call whose method is not a string literal`);
          continue;
        }
        const call = { method: method.text.slice(1, -1), where, shape: 'none', elements: [] };
        const names = scope(children[i], fields);
        const value = argument?.namedChildren ?? [];
        if (value.length === 1 && value[0].type === 'list_literal') {
          call.shape = 'list';
          call.elements = groups(value[0].namedChildren).map((parts) => describe(parts, names, fields, where));
        } else if (value.length === 1 && value[0].type === 'set_or_map_literal') {
          call.shape = 'map';
          call.elements = value[0].namedChildren.filter((n) => n.type === 'pair').map((pair) => {
            const [key, ...rest] = pair.namedChildren;
            return { key: key.text.slice(1, -1), ...describe(groups(rest)[0], names, fields, where) };
          });
        } else if (value.length) {
          call.shape = 'value';
          call.elements = [describe(groups(value)[0], names, fields, where)];
        }
        calls.push(call);
      }
    }
  }
  return calls;
}

// The C exports of the header, as dart:ffi native types.
function cExports(header) {
  const text = fs.readFileSync(header, 'utf8').replace(/\/\*[\s\S]*?\*\//g, '');
  const ffi = { 'int': 'Int32', 'int*': 'Pointer<Int32>', 'uint8_t*': 'Pointer<Uint8>', 'void*': 'Pointer<Void>', 'void': 'Void' };
  const exports = new Map();
  for (const m of text.matchAll(/FLUTTER_PLUGIN_EXPORT\s+([\w\s*]+?)\s*(\w+)\s*\(([^)]*)\)\s*;/g)) {
    const params = m[3].split(',').map((p) => p.trim()).filter(Boolean).map((p) => {
      const bare = p.replace(/\b\w+$/, '').replace(/\s+/g, '');
      return ffi[bare] ?? `?${p}`;
    });
    exports.set(m[2], { result: ffi[m[1].replace(/\s+/g, '')] ?? `?${m[1]}`, params });
  }
  return exports;
}

function functionType(node) {
  const result = typeText(node.namedChildren);
  const params = [...walk(node)].filter((n) => n.type === 'typed_identifier').map((n) => typeText(n.namedChildren));
  return { result, params };
}

function checkFfi(trees, typedefs, header) {
  const exports = cExports(header);
  const dartOf = { Int32: 'int', Void: 'void' };
  const bound = new Set();
  for (const { file, root } of trees) {
    for (const node of walk(root)) {
      if (node.type !== 'selector' || !node.text.startsWith('.lookupFunction')) continue;
      const part = node.nextNamedSibling;
      if (part?.type !== 'selector') continue;
      const natives = [...walk(part)].find((n) => n.type === 'type_arguments');
      const symbol = [...walk(part)].find((n) => n.type === 'string_literal');
      if (!natives || !symbol) continue;
      const name = symbol.text.slice(1, -1);
      const [nativeName, dartName] = natives.namedChildren.map((n) => n.text);
      const c = exports.get(name);
      const where = `${path.basename(file)}: ${name}`;
      if (!c) { fail(`${where}: no such export in ${path.basename(header)}`); continue; }
      bound.add(name);
      const native = functionType(typedefs.get(nativeName));
      const dart = functionType(typedefs.get(dartName));
      const expect = (got, want, what) => { if (got !== want) fail(`${where}: ${what} is ${got}, the C export has ${want}`); };
      expect(native.result, c.result, 'the native result');
      expect(native.params.join(', '), c.params.join(', '), 'the native parameters');
      expect(dart.result, dartOf[c.result] ?? c.result, 'the Dart result');
      expect(dart.params.join(', '), c.params.map((p) => dartOf[p] ?? p).join(', '), 'the Dart parameters');
    }
  }
  for (const name of exports.keys()) {
    if (!name.endsWith('RegisterWithRegistrar') && !bound.has(name)) fail(`the C export ${name} has no dart:ffi binding`);
  }
}

function checkContract(pkg, routes, header, out) {
  const trees = parseAll(pkg);
  const { fields, typedefs } = declarations(trees);
  const calls = channelCalls(trees, fields);
  const dartMethods = new Set(calls.map((c) => c.method));
  const nativeMethods = new Set([...fs.readFileSync(routes, 'utf8').matchAll(/^\s*\{"(\w+)", k\w+, /gm)].map((m) => m[1]));
  if (nativeMethods.size === 0) fail(`no routes found in ${routes}`);
  for (const m of dartMethods) if (!nativeMethods.has(m)) fail(`Dart calls "${m}", which the plugin does not dispatch`);
  for (const m of nativeMethods) if (!dartMethods.has(m)) fail(`the plugin's "${m}" is not reachable from Dart`);
  checkFfi(trees, typedefs, header);
  if (out) fs.writeFileSync(out, JSON.stringify(calls, null, 1));
  return `${trees.length} Dart files parse; ${calls.length} channel calls of ${dartMethods.size} methods, ` +
         `the plugin dispatches ${nativeMethods.size}; dart:ffi bindings match ${path.basename(header)}`;
}

// The checks themselves, on packages made to fail them: each fault must be reported.
function selftest(fixtures, routes, header) {
  const expect = (what, patterns) => {
    const found = problems.splice(0);
    for (const pattern of patterns) {
      if (!found.some((p) => pattern.test(p))) fail(`${what}: no report matching ${pattern} in ${JSON.stringify(found)}`);
    }
  };
  parseAll(path.join(fixtures, 'not_dart'));
  expect('not_dart', [/not_dart\.dart:2:\d+: not Dart/]);
  checkContract(path.join(fixtures, 'contract_faults'), routes, header, null);
  expect('contract_faults', [
    /cannot tell the declared type of name/,
    /Dart calls "renameCamera", which the plugin does not dispatch/,
    /the plugin's "getFormatList" is not reachable from Dart/,
    /freeImageBuffer: the native parameters is Pointer<Uint8>, the C export has Pointer<Void>/,
    /the C export getImageIntoBuffer has no dart:ffi binding/,
  ]);
  return 'every planted fault reported';
}

const [mode, ...args] = process.argv.slice(2);
const summary = mode === 'parse' ? `${parseAll(args[0]).length} Dart files parse`
              : mode === 'contract' ? checkContract(...args)
              : mode === 'selftest' ? selftest(...args)
              : fail(`unknown mode ${mode}`);
if (problems.length) {
  for (const p of problems) console.error(p);
  process.exit(1);
}
console.log(summary);
