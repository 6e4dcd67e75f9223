// Lint rules for the JavaScript of pages/, tests/ and tools/ (`make lint-js`).
import { createRequire } from 'node:module';

// The linter and its rule sets are installed with the pages' packages (pages/package.json): the
// repository root has no node_modules of its own.
const require = createRequire(new URL('./pages/package.json', import.meta.url));
const js = require('@eslint/js');
const globals = require('globals');

export default [
  {
    ignores: ['**/node_modules/', 'build/', 'web/', 'pages/src/engine/gen/', 'pages/src/ui/gen/'],
  },
  js.configs.recommended,
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: { ecmaVersion: 'latest', sourceType: 'module' },
    rules: {
      eqeqeq: ['error', 'smart'],
      'no-var': 'error',
      'prefer-const': 'error',
    },
  },
  // The page modules run in the webview.
  { files: ['pages/src/**'], languageOptions: { globals: globals.browser } },
  // Tools, tests and benchmarks run under node; those that drive a browser hand it functions to run
  // in the page, so they see the browser's names too.
  {
    files: ['pages/test/**', 'pages/tools/**', 'pages/bench/**', 'pages/build.mjs', 'tests/**', 'tools/**', 'eslint.config.js'],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    files: ['pages/test/views/**', 'pages/bench/**', 'tests/**'],
    languageOptions: { globals: { ...globals.browser } },
  },
  // The GNOME Shell companion runs inside the shell's gjs: `global` is the shell, `imports` the legacy
  // module system. The body and the 43–44 wrapper are legacy scripts; the 45+ wrapper is an ES module.
  {
    files: ['gnome-shell/**'],
    languageOptions: { globals: { global: 'readonly', imports: 'readonly', TextDecoder: 'readonly' } },
  },
  { files: ['gnome-shell/companion.js', 'gnome-shell/legacy/**'], languageOptions: { sourceType: 'script' } },
  // The view harness puts the modules under test on window.t.
  { files: ['pages/test/views/**', 'pages/bench/card.bench.mjs', 'pages/bench/converter.bench.mjs'], languageOptions: { globals: { t: 'readonly' } } },
];
