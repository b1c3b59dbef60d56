#!/usr/bin/env python3
"""Writes operations.json, what the fake App Store Connect server knows of Apple's API description:
every path and method, each operation's query parameters (array or not, allowed values, maximum,
required) and request body schema, and the schemas those bodies use.

Usage: make_operations.py <openapi-subset.json> <openapi-4x-additions.json> > operations.json
"""
import json
import sys


def load(description_path, overlay_path):
    description = json.load(open(description_path))
    overlay = json.load(open(overlay_path))
    for path, item in overlay.get('paths', {}).items():
        description['paths'].setdefault(path, {}).update(item)
    description['components']['schemas'].update(overlay.get('components', {}).get('schemas', {}))
    return description


KEEP = ('type', 'enum', 'format', 'required', 'nullable', 'additionalProperties')


def trimmed(schema, used, schemas):
    if isinstance(schema, dict) and '$ref' in schema:
        name = schema['$ref'].split('/')[-1]
        if name not in used:
            used[name] = None
            used[name] = trimmed(schemas[name], used, schemas)
        return {'$ref': name}
    out = {k: v for k, v in schema.items() if k in KEEP}
    if 'properties' in schema:
        out['properties'] = {k: trimmed(v, used, schemas) for k, v in schema['properties'].items()}
    if 'items' in schema:
        out['items'] = trimmed(schema['items'], used, schemas)
    for key in ('oneOf', 'anyOf'):
        if key in schema:
            out[key] = [trimmed(s, used, schemas) for s in schema[key]]
    return out


def main():
    description = load(sys.argv[1], sys.argv[2])
    schemas = description['components']['schemas']
    used = {}
    operations = {}
    for path, item in sorted(description['paths'].items()):
        for method in ('get', 'post', 'patch', 'delete'):
            op = item.get(method)
            if op is None:
                continue
            query = {}
            for p in op.get('parameters', []):
                if p.get('in') != 'query':
                    continue
                s = p.get('schema', {})
                array = s.get('type') == 'array'
                enum = s.get('items', {}).get('enum') if array else s.get('enum')
                entry = {'array': array}
                if enum is not None:
                    entry['enum'] = enum
                if 'maximum' in s:
                    entry['maximum'] = s['maximum']
                if p.get('required'):
                    entry['required'] = True
                query[p['name']] = entry
            entry = {'query': query}
            body = op.get('requestBody', {}).get('content', {}).get('application/json', {}).get('schema')
            if body is not None:
                entry['body'] = trimmed(body, used, schemas)['$ref']
            operations.setdefault(path, {})[method.upper()] = entry
    json.dump({'operations': operations, 'schemas': {k: used[k] for k in sorted(used)}}, sys.stdout,
              indent=1, sort_keys=True)
    sys.stdout.write('\n')


if __name__ == '__main__':
    main()
