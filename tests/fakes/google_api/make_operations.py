#!/usr/bin/env python3
"""Writes operations.json, what the fake Google Play server knows of Google's API descriptions
(discovery documents): for each method the fake serves, its path, HTTP method, query parameters
(type, format, allowed values, required) and request body schema, and the schemas those bodies use.

A query parameter counts as required when the document flags it or when its description begins
"Required." (Google marks updateMask and regionsVersion.version only in prose).

Usage: make_operations.py <androidpublisher-v3.json> <playdeveloperreporting-v1beta1.json> > operations.json
"""
import json
import sys

# The methods the fake server answers, by discovery id.
SERVED = {
    'androidpublisher.monetization.subscriptions.list',
    'androidpublisher.monetization.subscriptions.get',
    'androidpublisher.monetization.subscriptions.patch',
    'androidpublisher.monetization.onetimeproducts.list',
    'androidpublisher.monetization.onetimeproducts.get',
    'androidpublisher.monetization.onetimeproducts.patch',
    'androidpublisher.monetization.convertRegionPrices',
    'playdeveloperreporting.apps.search',
}

KEEP = ('type', 'enum', 'format')


def methods(resource):
    yield from resource.get('methods', {}).values()
    for child in resource.get('resources', {}).values():
        yield from methods(child)


def trimmed(schema, used, schemas):
    if '$ref' in schema:
        name = schema['$ref']
        if name not in used:
            used[name] = None
            used[name] = trimmed(schemas[name], used, schemas)
        return {'$ref': name}
    out = {k: v for k, v in schema.items() if k in KEEP}
    if 'properties' in schema:
        out['properties'] = {k: trimmed(v, used, schemas) for k, v in schema['properties'].items()}
    if 'items' in schema:
        out['items'] = trimmed(schema['items'], used, schemas)
    if 'additionalProperties' in schema:
        # A map: its keys are free.
        out['additionalProperties'] = True
    return out


def main():
    operations = {}
    used = {}
    for document_path in sys.argv[1:3]:
        document = json.load(open(document_path))
        schemas = document['schemas']
        for method in methods(document):
            if method['id'] not in SERVED:
                continue
            query = {}
            for name, p in method.get('parameters', {}).items():
                if p.get('location') != 'query':
                    continue
                entry = {k: p[k] for k in ('type', 'format', 'enum') if k in p}
                if p.get('repeated'):
                    entry['repeated'] = True
                if p.get('required') or p.get('description', '').startswith('Required.'):
                    entry['required'] = True
                query[name] = entry
            entry = {'id': method['id'], 'query': query}
            if 'request' in method:
                entry['body'] = trimmed(method['request'], used, schemas)['$ref']
            path = '/' + document.get('servicePath', '') + method['path']
            operations.setdefault(path, {})[method['httpMethod']] = entry
    json.dump({'operations': operations, 'schemas': {k: used[k] for k in sorted(used)}}, sys.stdout,
              indent=1, sort_keys=True)
    sys.stdout.write('\n')


if __name__ == '__main__':
    main()
